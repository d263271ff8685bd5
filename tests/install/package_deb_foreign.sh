#!/usr/bin/env bash
# The Debian packages of the other architectures (arm64, armhf) as a user
# there takes them up: lintian finds no error, each holds exactly the
# library's files with a binary of its processor, and apt (inside mmdebstrap)
# installs it with Debian's Pd into a root of that architecture and of this
# machine's Debian (it was built against that Debian's C library), where the
# host, run by qemu-user, loads it with -lib quavelet and no search path.
# Needs mmdebstrap and qemu-user-static (tools/test-foreign-hosts installs
# them) and Debian's archive (QUAVELET_DEBIAN_MIRROR); without them exit 77.
# Usage: package_deb_foreign.sh PACKAGE_DIR SOURCE_DIR
set -euo pipefail
# shellcheck source=tools/lib/common.sh
. "$(dirname "$0")/../../tools/lib/common.sh"
pkg=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
version=$(sed -n 's/^project(quavelet VERSION \([0-9][0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")
mirror=${QUAVELET_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suffix=$("$src/tools/package" --suffix)   # as this machine's tools/package names them
suite=$(. /etc/os-release 2>/dev/null && [ "${ID:-}" = debian ] && echo "${VERSION_CODENAME:-}" || true)
[ -n "$suite" ] || { echo "not on a Debian release: no Debian root to install into; skipped"; exit 77; }
dir=/usr/lib/pd/extra/quavelet
for tool in mmdebstrap qemu-aarch64-static qemu-arm-static; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
expected=$( (cd "$src/help" && ls ./*.pd | sed 's|^\./||'; printf '%s\n' quavelet.pd_linux quavelet-meta.pd README.md LICENSE) | sort)

wanted=${QUAVELET_PACKAGE_PLATFORMS:-linux-arm64 linux-armv7}  # as tools/package was asked
for entry in "arm64 AArch64 qemu-aarch64-static linux-arm64" "armhf ARM qemu-arm-static linux-armv7"; do
  read -r arch machine emulator platform <<<"$entry"
  [[ " $wanted " == *" $platform "* ]] || { echo "$arch: not asked of tools/package"; continue; }
  deb="$pkg/pd-quavelet_${version}-1${suffix}_$arch.deb"
  name=$(basename "$deb")
  fail() { echo "$name: $*"; status=1; }
  [ -f "$deb" ] || { fail "not made"; continue; }
  errors=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep '^E: ' || true)
  [ -z "$errors" ] || fail "lintian reports errors: $errors"
  found=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed -n "s|^\.$dir/||p" | grep -v '^$' | sort)
  [ "$expected" = "$found" ] || fail "$dir holds other files than the library's: $(diff <(echo "$expected") <(echo "$found") | grep '^[<>]' | tr '\n' ' ')"
  dpkg-deb -x "$deb" "$scratch/$arch-files"
  readelf -h "$scratch/$arch-files$dir/quavelet.pd_linux" | grep -q "Machine: *$machine" || fail "its library is not one for $machine"

  # apt installs it into a root of its architecture (mmdebstrap reads the
  # file inside the root: the hooks put it there and take it away again)
  root="$scratch/$arch-root"
  if ! mmdebstrap --quiet --variant=extract --arch="$arch" \
         --setup-hook="mkdir -p \"\$1$pkg\" && cp \"$deb\" \"\$1$pkg/\"" --customize-hook="rm -f \"\$1$deb\"" \
         --include="puredata-core,$deb" "$suite" "$root" "$mirror" >"$scratch/$arch.log" 2>&1; then
    cat "$scratch/$arch.log"
    fail "apt did not install it with Debian $suite's Pd"
    continue
  fi
  [ -f "$root$dir/quavelet.pd_linux" ] || fail "not installed into $dir"
  out=$(cd / && timeout 120 "$emulator" -L "$root" "$root/usr/lib/puredata/bin/pd" "${pd_batch[@]}" -lib quavelet -send "pd quit" 2>&1)
  grep -q '^Quavelet: version: 0.09$' <<<"$out" || fail "the $arch host does not load the installed library with no path"
  [ $status -eq 0 ] && echo "$name: lintian clean, the library's files, installs with Debian's Pd and loads there"
done
exit $status
