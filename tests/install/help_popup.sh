#!/usr/bin/env bash
# Right-click -> Help on a box of every registered class, and on [Quavelet],
# as the editor does it: the popup sends "done-popup 2 X Y" to the canvas.
# The host names the file its lookup opened (-verbose: "tried ... and
# succeeded"); each class must open its own help patch from the folder the
# library was loaded from, and [Quavelet] the overview. Each of those must
# also be listed by the Help Browser, which (as of Pd 0.53) shows of a
# library folder on the search path only the files named *-help.pd and
# *-meta.pd.
# Usage: help_popup.sh SOURCE_DIR LIBRARY_DIR [pd options that load the library]
# (with -nostdpath, unless the library is where Pd looks by itself)
set -euo pipefail
# shellcheck source=tools/lib/common.sh
. "$(dirname "$0")/../../tools/lib/common.sh"
src=$(cd "$1" && pwd)
lib=$(cd "$2" && pwd)
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$src/tools/overview" --objects "$scratch/objects.txt"
classes=(Quavelet $(cut -f1 "$scratch/objects.txt"))
patch="$scratch/boxes.pd"
{
  echo '#N canvas 0 0 400 300 12;'
  y=10
  for c in "${classes[@]}"; do
    text=$c
    [ "$c" = "terrain~" ] && text="terrain~ a"  # it needs an array name
    echo "#X obj 10 $y $text;"
    y=$((y + 30))
  done
} >"$patch"
# one popup after another, then quit
{
  echo '#N canvas 0 0 400 300 12;'
  echo '#X obj 10 10 loadbang;'
  printf '#X msg 10 40'
  y=10
  for c in "${classes[@]}"; do
    printf ' \\; pd-boxes.pd done-popup 2 12 %d' $((y + 4))
    y=$((y + 30))
  done
  echo ' \; pd quit;'
  echo '#X connect 0 0 1 0;'
} >"$scratch/popup.pd"

# the host: QUAVELET_PD's command, as in the real-host suite (a Windows host
# ends its lines with CR LF)
# shellcheck disable=SC2086
out=$(cd "$scratch" && timeout 120 ${QUAVELET_PD:-pd} "${pd_batch[@]}" -verbose "$@" \
        -open boxes.pd -open popup.pd 2>&1 | tr -d '\r')
grep -q '^Quavelet: version: 0.09$' <<<"$out" || { echo "the library did not load ($*)"; exit 1; }
"$(dirname "$0")/uncreated.sh" <<<"$out" && { echo "a class box did not create"; exit 1; }
# the help patches the lookups opened, in the order of the popups
# (Pd 0.53 puts "verbose(N): " before the line, 0.55 does not)
mapfile -t opened < <(sed -n 's/^\(verbose([0-9]*): \)\{0,1\}tried \(.*\) and succeeded$/\2/p' <<<"$out" \
                      | grep -E -- '-help\.pd$' || true)
status=0
if grep -q "couldn't find help patch" <<<"$out"; then
  grep "couldn't find help patch" <<<"$out"
  status=1
fi
if [ ${#opened[@]} -ne ${#classes[@]} ]; then
  echo "${#classes[@]} popups opened ${#opened[@]} help patches"
  status=1
else
  for k in "${!classes[@]}"; do
    c=${classes[$k]}
    got=$(realpath -m "${opened[$k]}")
    case "$got" in
      "$lib/$c-help.pd") ;;
      *) echo "Help on [$c] opened $got, not its patch in $lib"; status=1 ;;
    esac
  done
fi
# the browser's listing of the folder, built as its tcl does it
listed=$(cd "$lib" && ls -1 -- *-help.pd *-meta.pd 2>/dev/null || true)
for c in "${classes[@]}"; do
  grep -qxF -- "$c-help.pd" <<<"$listed" || { echo "the Help Browser does not list $c-help.pd in $lib"; status=1; }
done
[ $status -eq 0 ] && echo "Help on each of ${#classes[@]} boxes opened its own patch in $lib"
exit $status
