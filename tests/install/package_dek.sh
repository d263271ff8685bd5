#!/usr/bin/env bash
# The package manager's archive as the manager takes it up: its checksum
# holds, its objects file lists exactly the registered classes, it holds the
# one folder quavelet/ with exactly the library's files, and unzipped into a
# scratch externals folder the library loads from there and every help
# patch opens with every object created; Help on every class opens its patch.
# Usage: package_dek.sh PACKAGE_DIR SOURCE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pkg=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
version=$(sed -n 's/^project(quavelet VERSION \([0-9][0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")
shopt -s nullglob
deks=("$pkg"/"quavelet[v$version]"\(Linux-*-32\).dek)
[ ${#deks[@]} -eq 1 ] || { echo "expected one quavelet[v$version](Linux-CPU-32).dek in $pkg, found ${#deks[@]}"; exit 1; }
dek=${deks[0]}
name=$(basename "$dek")
status=0
fail() { echo "$name: $*"; status=1; }

(cd "$pkg" && sha256sum --quiet -c "$name.sha256") || fail "the checksum does not match"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$src/tools/overview" --objects "$scratch/objects.txt"
cmp -s "$scratch/objects.txt" "$dek.txt" || fail "the objects file differs from the registered classes"
grep -qP '^[^\t]+\t[^\t]+$' "$dek.txt" || fail "the objects file is not 'class<TAB>description' lines"

externals="$scratch/externals"
python3 - "$dek" "$externals" <<'PY' || fail "not a zip with the one folder quavelet/ at its top"
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    tops = {n.split("/")[0] for n in z.namelist()}
    if tops != {"quavelet"} or any(n.startswith("/") or ".." in n.split("/") for n in z.namelist()):
        sys.exit(1)
    z.extractall(sys.argv[2])
PY
expected=$( (cd "$src/help" && ls ./*.pd | sed 's|^\./||'; printf '%s\n' quavelet.pd_linux quavelet-meta.pd README.md LICENSE) | sort)
found=$(cd "$externals/quavelet" && find . -type f | sed 's|^\./||' | sort)
[ "$expected" = "$found" ] || fail "the folder holds other files than the library's: $(diff <(echo "$expected") <(echo "$found") | grep '^[<>]' | tr '\n' ' ')"
grep -q "^#X text [0-9]* [0-9]* VERSION $version;" "$externals/quavelet/quavelet-meta.pd" || fail "the meta patch does not carry version $version"

out=$(cd / && timeout 60 pd -nogui -batch -noaudio -noprefs -nostdpath -stderr -path "$externals" -lib quavelet -send "pd quit" 2>&1)
grep -q '^Quavelet: version: 0.09$' <<<"$out" || fail "the library does not load from the unzipped folder"
for patch in "$externals"/quavelet/*.pd; do
  [ "$(basename "$patch")" = quavelet-meta.pd ] && continue
  out=$(cd / && timeout 60 pd -nogui -batch -noaudio -noprefs -nostdpath -stderr -path "$externals" -open "$patch" -send "pd quit" 2>&1)
  grep -q '^Quavelet: version: 0.09$' <<<"$out" || fail "$(basename "$patch"): the library did not load"
  "$here/uncreated.sh" <<<"$out" && fail "$(basename "$patch"): an object did not create"
  grep -q "error: " <<<"$out" && fail "$(basename "$patch"): errors on opening"
done
"$src/tests/install/help_popup.sh" "$src" "$externals/quavelet" -nostdpath -path "$externals" -lib quavelet \
  || fail "Help does not open every class's patch"
[ $status -eq 0 ] && echo "$name: unzipped, it loads and every help patch opens"
exit $status
