#!/usr/bin/env bash
# The global names a library file defines (a plug-in, the pd64 plug-in, the
# static archive) are the setup functions and nothing else: an app that
# links the library beside another can meet no other of its names. ELF's
# symbol tables, read with readelf, which reads every processor's files.
# Usage: global_names.sh SOURCE_DIR FILE...
set -euo pipefail
src=$1
shift
expected=$("$(dirname "$0")/setups.sh" "$src")
status=0
for file in "$@"; do
  # Num: Value Size Type Bind Vis Ndx Name; a file's (or a member's) tables
  defined=$(readelf -W --syms --dyn-syms "$file" |
    awk '$5 ~ /^(GLOBAL|WEAK|UNIQUE)$/ && $7 != "UND" { print $8 }' | sed 's/@.*//' | sort -u)
  if [ "$defined" != "$expected" ]; then
    echo "$file: global names beside the setups:"
    comm -13 <(echo "$expected") <(echo "$defined") | sed 's/^/  + /'
    comm -23 <(echo "$expected") <(echo "$defined") | sed 's/^/  - /'
    # a class file's setup without a row, or a row without its class
    comm -13 <(echo "$expected") <(echo "$defined") | grep '_setup$' | while read -r setup; do
      echo "$setup: a class with no row in the class registry: add a row" \
        "QUAVELET_CLASS($setup, \"name\", \"family\", \"overview line\", channels, \"settings\", \"cost\")" \
        "to src/frame/classes.def, at its place in the overview's order (the fields are described at the top of the file)"
    done || true
    comm -23 <(echo "$expected") <(echo "$defined") | while read -r setup; do
      echo "$setup: src/frame/classes.def has a row for it, but no class file defines and exports it:" \
        "give the row the setup function its class file exports (QUAVELET_EXPORT void $setup()), or remove the row"
    done || true
    status=1
  else
    echo "$file: $(wc -l <<<"$defined") global names, the setups"
  fi
done
exit $status
