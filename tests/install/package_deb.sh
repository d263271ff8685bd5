#!/usr/bin/env bash
# The Debian package as a user takes it up: lintian finds no error; installed
# with apt, the host loads the library with -lib quavelet and with
# [declare -lib quavelet] and no search path given, and the overview opens
# from the installed folder, as does Help on every class; removed, nothing of it is left behind.
# Installing needs root; without it only lintian runs (exit 77: skipped).
# Usage: package_deb.sh PACKAGE_DIR SOURCE_DIR
set -euo pipefail
# shellcheck source=tools/lib/common.sh
. "$(dirname "$0")/../../tools/lib/common.sh"
pkg=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
version=$(sed -n 's/^project(quavelet VERSION \([0-9][0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")
# as this machine's tools/package names it (VERSION-1~deb13 on Debian 13)
deb="$pkg/pd-quavelet_${version}-1$("$src/tools/package" --suffix)_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "$(basename "$deb") not made in $pkg"; exit 1; }
dir=/usr/lib/pd/extra/quavelet

# every architecture's package built under Debian's flags without a compiler
# warning (-Wdate-time among them): tools/package logs each build to
# debian-build/build-ARCH.log
logs=0
for f in "$pkg"/pd-quavelet_"${version}"-1*_*.deb; do
  arch=${f##*_}
  arch=${arch%.deb}
  log="$pkg/debian-build/build-$arch.log"
  [ -f "$log" ] || { echo "no build log $log for $(basename "$f")"; exit 1; }
  warnings=$(grep -E 'warning: .*\[-W' "$log") && { echo "the $arch package build warns:"; echo "$warnings"; exit 1; }
  logs=$((logs + 1))
done
[ "$logs" -gt 0 ] || { echo "no package build logs in $pkg/debian-build"; exit 1; }

errors=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep '^E: ' || true)
[ -z "$errors" ] || { echo "lintian reports errors:"; echo "$errors"; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the install test is skipped"
  exit 77
fi
# one install test at a time on this machine (other work trees run theirs)
exec 9>/tmp/quavelet-package-test.lock
flock -w 900 9
installed() { dpkg-query -W -f='${Status}' pd-quavelet 2>/dev/null | grep -q "install ok installed"; }
if installed || [ -e "$dir" ]; then
  echo "pd-quavelet (or $dir) is on this machine already: the install test leaves it alone"
  exit 77
fi
loads() { (cd "$1" && timeout 60 pd "${pd_batch[@]}" "${@:2}" -send "pd quit" 2>&1); }
out=$(loads / -lib quavelet)
if grep -q '^Quavelet: version: ' <<<"$out"; then
  echo "another copy of the library is on Pd's standard search path: the install test cannot tell them apart"
  exit 77
fi
scratch=$(mktemp -d)
cleanup() {
  installed && dpkg --purge pd-quavelet >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
apt() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@" >"$scratch/apt.log" 2>&1 \
          || { cat "$scratch/apt.log"; exit 1; }; }
status=0
fail() { echo "$(basename "$deb"): $*"; status=1; }

apt install --no-install-recommends "$deb"
installed || { echo "apt did not install $deb"; exit 1; }
files=$(dpkg -L pd-quavelet)
expected=$( (cd "$src/help" && ls ./*.pd | sed 's|^\./||'; printf '%s\n' quavelet.pd_linux quavelet-meta.pd README.md LICENSE) | sort)
found=$(sed -n "s|^$dir/||p" <<<"$files" | sort)
[ "$expected" = "$found" ] || fail "$dir holds other files than the library's: $(diff <(echo "$expected") <(echo "$found") | grep '^[<>]' | tr '\n' ' ')"

out=$(loads "$scratch" -lib quavelet)
grep -q '^Quavelet: version: 0.09$' <<<"$out" || fail "pd -lib quavelet does not load the installed library"
printf '%s\n' '#N canvas 0 0 300 200 12;' '#X declare -lib quavelet;' '#X obj 10 10 declare -lib quavelet;' \
  '#X obj 10 40 plucked~;' > "$scratch/declares.pd"
out=$(loads "$scratch" -open declares.pd)
grep -q '^Quavelet: version: 0.09$' <<<"$out" || fail "[declare -lib quavelet] does not load the installed library"
grep -q "couldn't create" <<<"$out" && fail "[plucked~] does not create after [declare -lib quavelet]"
out=$(loads "$scratch" -open "$dir/Quavelet-help.pd")
grep -q "couldn't create" <<<"$out" && fail "the installed overview does not open with every object created"
"$src/tests/install/help_popup.sh" "$src" "$dir" -lib quavelet || fail "Help does not open every class's patch"

apt purge pd-quavelet
installed && fail "apt did not remove the package"
[ -e "$dir" ] && fail "$dir is left behind"
while IFS= read -r f; do
  case "$f" in "$dir"/*|/usr/share/doc/pd-quavelet*) [ -e "$f" ] && fail "$f is left behind" ;; esac
done <<<"$files"
[ $status -eq 0 ] && echo "$(basename "$deb"): lintian clean, installs, loads with no path, removes cleanly"
exit $status
