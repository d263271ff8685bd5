#!/usr/bin/env bash
# Installs the build into a scratch prefix and opens every installed help
# patch from there, with no search path given: each patch's own
# [declare -lib quavelet] must find the library beside it, and every object
# must create. Then Help on every class opens its patch from there.
set -euo pipefail
# shellcheck source=tools/lib/common.sh
. "$(dirname "$0")/../../tools/lib/common.sh"
here=$(cd "$(dirname "$0")" && pwd)
build=$1
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
dir="$prefix/lib/pd-externals/quavelet"
test -f "$dir/quavelet.pd_linux"
status=0
test -f "$dir/quavelet-meta.pd"
test -f "$dir/Quavelet-help.pd"
for patch in "$dir"/*.pd; do
  out=$(cd / && timeout 60 pd "${pd_batch[@]}" -nostdpath -open "$patch" -send "pd quit" 2>&1)
  if grep -q "error: " <<<"$out"; then
    echo "$(basename "$patch"): errors on opening"; status=1
  fi
  # the meta patch only describes the library: it loads nothing
  [ "$(basename "$patch")" = quavelet-meta.pd ] && continue
  if ! grep -q '^Quavelet: version: 0.09$' <<<"$out"; then
    echo "$(basename "$patch"): the library did not load"; status=1
  fi
  if "$here/uncreated.sh" "$patch" <<<"$out"; then
    echo "$(basename "$patch"): an object did not create"; status=1
  fi
done
"$here/help_popup.sh" "$here/../.." "$dir" -nostdpath -path "$prefix/lib/pd-externals" -lib quavelet || status=1
[ $status -eq 0 ] && echo "installed help patches: all open with the library beside them"
exit $status
