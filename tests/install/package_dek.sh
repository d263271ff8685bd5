#!/usr/bin/env bash
# The package manager's archives as the manager takes them up: for each
# (the 32-bit-float one of every processor, the pd64 one) its checksum holds,
# its objects file lists exactly the registered classes, it holds the one
# folder quavelet/ with exactly the library's files and a binary of the
# right processor under each extension; unzipped into a scratch externals
# folder the library loads from there in this machine's Pd and every help
# patch opens with every object created, and Help on every class opens its
# patch; a host of the other float size finds no library there. With the
# extracted roots of tools/test-foreign-hosts (QUAVELET_FOREIGN_ROOTS) it
# also loads in Debian's arm64, armhf and pd64 hosts. The Windows archive
# has a test of its own (package_windows.sh).
# Usage: package_dek.sh PACKAGE_DIR SOURCE_DIR
set -euo pipefail
# shellcheck source=tools/lib/common.sh
. "$(dirname "$0")/../../tools/lib/common.sh"
here=$(cd "$(dirname "$0")" && pwd)
pkg=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
version=$(sed -n 's/^project(quavelet VERSION \([0-9][0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")
prefix="quavelet[v$version$("$src/tools/package" --suffix)]"  # as this machine's tools/package names them
roots=${QUAVELET_FOREIGN_ROOTS:-/var/cache/quavelet/foreign-roots}
status=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$src/tools/overview" --objects "$scratch/objects.txt"

loads() {  # host command, externals folder: the console of loading the library from there
  (cd / && timeout 120 $1 "${pd_batch[@]}" -nostdpath -path "$2" -lib quavelet -send "pd quit" 2>&1)
}
pd64="$roots/trixie-amd64/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2 --library-path $roots/trixie-amd64/usr/lib/x86_64-linux-gnu $roots/trixie-amd64/usr/lib/puredata/bin/pd64"

# check_dek ARCHIVE-NAME EXTENSION:ELF-MACHINE...
check_dek() {
  local name=$1 dek="$pkg/$1" externals="$scratch/${1//[^a-zA-Z0-9]/_}"
  shift
  fail() { echo "$name: $*"; status=1; }
  [ -f "$dek" ] || { fail "no such archive in $pkg"; return; }
  (cd "$pkg" && sha256sum --quiet -c "$name.sha256") || fail "the checksum does not match"
  cmp -s "$scratch/objects.txt" "$dek.txt" || fail "the objects file differs from the registered classes"
  grep -qP '^[^\t]+\t[^\t]+$' "$dek.txt" || fail "the objects file is not 'class<TAB>description' lines"
  python3 "$src/tools/lib/dek.py" extract "$dek" "$externals" || fail "not a zip with the one folder quavelet/ at its top"
  local libraries=() binary
  for binary in "$@"; do libraries+=("quavelet${binary%%:*}"); done
  expected=$( (cd "$src/help" && ls ./*.pd | sed 's|^\./||'; printf '%s\n' "${libraries[@]}" quavelet-meta.pd README.md LICENSE) | sort)
  found=$(cd "$externals/quavelet" && find . -type f | sed 's|^\./||' | sort)
  [ "$expected" = "$found" ] || fail "the folder holds other files than the library's: $(diff <(echo "$expected") <(echo "$found") | grep '^[<>]' | tr '\n' ' ')"
  for binary in "$@"; do
    readelf -h "$externals/quavelet/quavelet${binary%%:*}" 2>/dev/null | grep -q "Machine: *${binary#*:}" \
      || fail "quavelet${binary%%:*} is not a library for ${binary#*:}"
  done
  grep -q "^#X text [0-9]* [0-9]* VERSION $version;" "$externals/quavelet/quavelet-meta.pd" || fail "the meta patch does not carry version $version"
}

# the archives made, and what each platform in a name puts into the folder
declare -A binary=([Linux-amd64-32]=".l_amd64:Advanced Micro Devices X86-64" [Linux-arm64-32]=".l_arm64:AArch64"
                   [Linux-armv7-32]=".l_arm:ARM" [Linux-amd64-64]=".linux-amd64-64.so:Advanced Micro Devices X86-64")
name32="" name64=""
shopt -s nullglob
for dek in "$pkg/$prefix"*.dek; do
  name=$(basename "$dek")
  [[ $name == *"(Windows-"* ]] && continue  # package_windows.sh
  mapfile -t named < <(grep -oP '\(\K[^)]+(?=\))' <<<"$name")
  binaries=()
  for platform in "${named[@]}"; do
    [ -n "${binary[$platform]:-}" ] || { echo "$name: names an unknown platform $platform"; status=1; continue; }
    binaries+=("${binary[$platform]}")
  done
  check_dek "$name" "${binaries[@]}"
  case $name in *"(Linux-amd64-32)"*) name32=$name ;; *"-64)"*) name64=$name ;; esac
  grep -q -- "-32)" <<<"$name" && grep -q -- "-64)" <<<"$name" && { echo "$name: mixes float sizes"; status=1; }
done
[ -n "$name32" ] || { echo "no $prefix(Linux-amd64-32)...dek in $pkg"; exit 1; }
ext32="$scratch/${name32//[^a-zA-Z0-9]/_}" ext64="$scratch/${name64//[^a-zA-Z0-9]/_}"
fail() { echo "$*"; status=1; }

out=$(loads pd "$ext32")
grep -q '^Quavelet: version: 0.09$' <<<"$out" || fail "$name32: the library does not load from the unzipped folder"
for patch in "$ext32"/quavelet/*.pd; do
  [ "$(basename "$patch")" = quavelet-meta.pd ] && continue
  out=$(cd / && timeout 60 pd "${pd_batch[@]}" -nostdpath -path "$ext32" -open "$patch" -send "pd quit" 2>&1)
  grep -q '^Quavelet: version: 0.09$' <<<"$out" || fail "$(basename "$patch"): the library did not load"
  "$here/uncreated.sh" "$patch" <<<"$out" && fail "$(basename "$patch"): an object did not create"
  grep -q "error: " <<<"$out" && fail "$(basename "$patch"): errors on opening"
done
if [ -n "$name64" ]; then
  grep -q "quavelet: can't load library" <<<"$(loads pd "$ext64")" || fail "$name64: this machine's Pd (32-bit floats) finds a library in it"
fi

# the foreign hosts, where their roots are, of this machine's Debian or a
# later one: a library built on Debian 13 needs its C library
built_on=$(. /etc/os-release 2>/dev/null && [ "${ID:-}" = debian ] && echo "${VERSION_ID:-99}" || echo 99)
foreign=0
for host in "bookworm-arm64 12 qemu-aarch64-static Linux-arm64-32" "bookworm-armhf 12 qemu-arm-static Linux-armv7-32" \
            "trixie-arm64 13 qemu-aarch64-static Linux-arm64-32"; do
  read -r root debian emulator platform <<<"$host"
  folder=$ext32
  [ -x "$roots/$root/usr/lib/puredata/bin/pd" ] && [[ $name32 == *"($platform)"* ]] || continue
  if [ "$debian" -lt "$built_on" ]; then
    echo "$root's Pd left out: built on Debian $built_on, the library needs that Debian's C library (releases are built on Debian 12)"
    continue
  fi
  foreign=$((foreign + 1))
  grep -q '^Quavelet: version: 0.09$' <<<"$(loads "$emulator -L $roots/$root $roots/$root/usr/lib/puredata/bin/pd" "$folder")" \
    || fail "$name32: the library does not load in $root's Pd"
done
if [ -x "$roots/trixie-amd64/usr/lib/puredata/bin/pd64" ] && [ -n "$name64" ]; then
  foreign=$((foreign + 1))
  grep -q '^Quavelet: version: 0.09$' <<<"$(loads "$pd64" "$ext64")" || fail "$name64: the library does not load in pd64"
  grep -q "quavelet: can't load library" <<<"$(loads "$pd64" "$ext32")" || fail "$name32: pd64 finds a library in it"
fi
"$src/tests/install/help_popup.sh" "$src" "$ext32/quavelet" -nostdpath -path "$ext32" -lib quavelet \
  || fail "$name32: Help does not open every class's patch"
[ $status -eq 0 ] && echo "every archive unzipped: they load (here and in $foreign foreign hosts) and every help patch opens, Help included"
exit $status
