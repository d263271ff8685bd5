#!/usr/bin/env bash
# quavelet.dll as a Windows host takes it: it imports from pd.dll exactly the
# host functions and data of src/frame/pd.def, and otherwise only from
# Windows' own DLLs (no compiler runtime DLL: a user's Pd has none); it
# exports the setup functions alone: the entries of src/frame/quavelet.h and
# every class's setup of src/frame/classes.def (tests/install/setups.sh), as
# on Linux.
# Usage: dll_imports_exports.sh OBJDUMP DLL SOURCE_DIR
set -euo pipefail
objdump=$1 dll=$2 src=$3
dump=$("$objdump" -p "$dll")
fail=0
differs() {  # what, expected, got
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"
    diff <(echo "$2") <(echo "$3") | sed 's/^/  /' || true
    fail=1
  fi
}

# The import tables: one "DLL Name:" line per DLL, then a line per name,
# the name last (binutils 2.40: "vma hint name"; 2.44: "vma <none> hint name").
imports=$(awk '
  /^\tDLL Name:/ { dll = $3; next }
  /^The Export Tables/ { dll = "" }
  dll != "" && /^\t[0-9a-f]+[ \t]+[^ \t]+[ \t]+[A-Za-z_0-9]/ { print dll, $NF }' <<<"$dump")
dlls=$(awk '/^\tDLL Name:/ { print $3 }' <<<"$dump" | sort -u)
differs "the DLLs it imports from" "$(printf '%s\n' KERNEL32.dll msvcrt.dll pd.dll)" "$dlls"
expected_host=$(sed -n '/^EXPORTS/,$p' "$src/src/frame/pd.def" | awk 'NR > 1 && /^[A-Za-z_]/ { print $1 }' | sort)
differs "what it imports from pd.dll (src/frame/pd.def)" "$expected_host" "$(awk '$1 == "pd.dll" { print $2 }' <<<"$imports" | sort)"

exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | awk '/^\t\[/ { print $NF }' | sort)
expected_exports=$("$src/tests/install/setups.sh" "$src")
differs "what it exports" "$expected_exports" "$exports"

[ "$fail" -eq 0 ] && echo "quavelet.dll: imports from $(echo $dlls), $(wc -l <<<"$expected_host") from pd.dll; $(wc -l <<<"$exports") setups exported"
exit "$fail"
