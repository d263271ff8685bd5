#!/usr/bin/env bash
# The names the library exports, one a line, sorted: the entry points of its
# public header (src/frame/quavelet.h) and every class's setup
# (the rows of the class registry, src/frame/classes.def).
# Usage: setups.sh SOURCE_DIR
set -euo pipefail
src=$1
{ sed -n 's/^void \([A-Za-z0-9_]*\)(void);.*/\1/p' "$src/src/frame/quavelet.h"
  sed -n 's/^QUAVELET_\(CLASS\|EXPORTED\)(\([A-Za-z0-9_]*\),.*/\2/p' "$src/src/frame/classes.def"; } | sort -u
