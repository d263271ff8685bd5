#!/usr/bin/env bash
# A Windows host loads the library folder of the Windows package by the name
# it should look for first: -lib quavelet with the package's folder
# quavelet/ in FOLDER, and the file the host names ("tried ... and
# succeeded") must be quavelet/NAME, the banner following.
# Usage: host_picks.sh FOLDER NAME (the host: QUAVELET_PD's command)
set -euo pipefail
# shellcheck source=tools/lib/common.sh
. "$(dirname "$0")/../../tools/lib/common.sh"
folder=$1 name=$2
# shellcheck disable=SC2086
out=$(cd / && timeout 60 $QUAVELET_PD "${pd_batch[@]}" -nostdpath -verbose \
        -path "$folder" -lib quavelet -send "pd quit" 2>&1 | tr -d '\r')
loaded=$(sed -n 's/^\(verbose([0-9]*): \)\{0,1\}tried \(.*\/quavelet\.[^/]*\) and succeeded$/\2/p' <<<"$out")
if [ "$loaded" != "$folder/quavelet/$name" ]; then
  echo "FAIL: the host loaded ${loaded:-nothing}, not $folder/quavelet/$name"
  exit 1
fi
grep -q '^Quavelet: version: 0.09$' <<<"$out" || { echo "FAIL: no banner after loading $loaded"; exit 1; }
echo "the host loads quavelet/$name"
