#!/usr/bin/env bash
# The host functions and data the plug-in takes from the host (its undefined
# names that carry no library version) are exactly those of src/frame/pd.def,
# the list the Windows import library is made from: a host call missing from
# it would otherwise build and pass here and fail only the Windows link.
# Usage: host_calls.sh SOURCE_DIR PLUGIN
set -euo pipefail
src=$1
plugin=$2
listed=$(sed -n '/^EXPORTS/,$p' "$src/src/frame/pd.def" | tail -n +2 | awk '$1 !~ /^;/ && NF { print $1 }' | sort -u)
# the toolchain's own weak hooks are not the host's, and a setup the
# library lacks is the global names test's to report
called=$(readelf -W --dyn-syms "$plugin" | awk '$7 == "UND" && $8 != "" { print $8 }' |
  grep -v -e '@' -e '^_ITM_' -e '^__gmon_start__$' | sort -u |
  comm -23 - <("$(dirname "$0")/setups.sh" "$src"))
status=0
for name in $(comm -13 <(echo "$listed") <(echo "$called")); do
  echo "$name: the library calls the host's $name, which src/frame/pd.def does not list:" \
    "add a line '$name' under EXPORTS ('$name DATA' for a variable)"
  status=1
done
for name in $(comm -23 <(echo "$listed") <(echo "$called")); do
  echo "$name: src/frame/pd.def lists $name, which the library no longer uses: remove its line"
  status=1
done
[ $status = 0 ] && echo "$plugin: $(wc -l <<<"$called") host names, those of src/frame/pd.def"
exit $status
