#!/usr/bin/env bash
# The Windows archive: its checksum holds, its objects file is the Linux
# archive's, it holds the one folder quavelet/ with the same files as the
# Linux archive but for the libraries: in their place the DLL, as
# quavelet.m_amd64 and quavelet.windows-amd64-32.dll (one DLL under both names), and that DLL
# imports and exports what a Windows host needs (tests/windows/). The
# Windows hosts load it in tools/test-windows.
# Usage: package_windows.sh PACKAGE_DIR SOURCE_DIR
set -euo pipefail
pkg=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
version=$(sed -n 's/^project(quavelet VERSION \([0-9][0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")
prefix="quavelet[v$version$("$src/tools/package" --suffix)]"  # as this machine's tools/package names them
name="$prefix(Windows-amd64-32).dek"
dek="$pkg/$name"
shopt -s nullglob
linux=("$pkg"/"$prefix"\(Linux-*-32\)*.dek)
[ -f "$dek" ] || { echo "no $name in $pkg"; exit 1; }
[ ${#linux[@]} -eq 1 ] || { echo "expected one Linux archive beside it in $pkg"; exit 1; }
status=0
fail() { echo "$name: $*"; status=1; }

(cd "$pkg" && sha256sum --quiet -c "$name.sha256") || fail "the checksum does not match"
cmp -s "$dek.txt" "${linux[0]}.txt" || fail "the objects file differs from the Linux archive's"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
{ python3 "$src/tools/lib/dek.py" extract "$dek" "$scratch/windows" &&
  python3 "$src/tools/lib/dek.py" extract "${linux[0]}" "$scratch/linux"; } || fail "not a zip with the one folder quavelet/ at its top"
w="$scratch/windows/quavelet" l="$scratch/linux/quavelet"
expected=$( (cd "$l" && find . -type f | sed 's|^\./||' | grep -v '^quavelet\.\(pd_linux\|l_[a-z0-9]*\)$'; printf '%s\n' quavelet.m_amd64 quavelet.windows-amd64-32.dll) | sort)
found=$(cd "$w" && find . -type f | sed 's|^\./||' | sort)
[ "$expected" = "$found" ] || fail "other files than the Linux archive's: $(diff <(echo "$expected") <(echo "$found") | grep '^[<>]' | tr '\n' ' ')"
for f in $(cd "$l" && find . -type f -name '*.pd' -o -type f -name '*.md' -o -type f -name LICENSE); do
  cmp -s "$l/$f" "$w/$f" || fail "$f differs from the Linux archive's"
done
cmp -s "$w/quavelet.m_amd64" "$w/quavelet.windows-amd64-32.dll" || fail "the two library files differ"
objdump=$(command -v x86_64-w64-mingw32-objdump || true)
if [ -n "$objdump" ]; then
  "$src/tests/windows/dll_imports_exports.sh" "$objdump" "$w/quavelet.m_amd64" "$src" || fail "imports or exports"
else
  fail "x86_64-w64-mingw32-objdump not found (binutils-mingw-w64-x86-64)"
fi
[ $status -eq 0 ] && echo "$name: the library folder of the Linux archive, with the Windows DLL"
exit $status
