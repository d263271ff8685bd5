#!/bin/sh
# Makes the static library: one object partially linked from the library's
# objects, with every hidden name made local, in an archive of its own.
# Hidden names (all but the setup functions, see QUAVELET_EXPORT) are global
# only so that the library's own objects reach one another; once they are one
# object they need not be, and an app that links the archive beside another
# library must not meet them. Their section groups go too, so that the app's
# linker cannot swap one of these inline functions for another library's
# function of the same name.
# Usage: partial-link.sh LD OBJCOPY READELF AR ARCHIVE OBJECT...
set -eu
ld=$1 objcopy=$2 readelf=$3 ar=$4 archive=$5
shift 5
object=${archive%.a}.o
hidden=${archive%.a}.hidden
"$ld" -r -o "$object" "$@"
# GNU-unique names (inline variables) keep their binding under
# --localize-hidden: name every hidden one that is not local yet
"$readelf" -Ws "$object" | awk '$6 == "HIDDEN" && $5 != "LOCAL" && $7 != "UND" { print $8 }' | sort -u >"$hidden"
"$objcopy" --localize-hidden --localize-symbols="$hidden" --remove-section=.group "$object"
rm -f "$archive" "$hidden"
"$ar" rcs "$archive" "$object"
rm -f "$object"
