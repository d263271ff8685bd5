#!/usr/bin/env bash
# The library in an app that embeds the host through libpd, both ways: the
# plug-in found by [declare -lib quavelet], and the static library set up by
# quavelet_setup(). The library is installed from the build (as an app's
# developer takes it up: find_package), the app (embed.c) built against the
# installed package and the system's libpd, and the real-host suite run in
# each app in place of the host: every class's samples against the
# in-process host, and the console, banner and posts. The installed archive
# and plug-in define no global name but the setups.
# Needs libpd's header (Debian: libpd-dev; Debian 13 has it, 12 does not):
# without it the test is skipped (77).
# Usage: embedded.sh SOURCE_DIR BUILD_DIR REALHOST_TESTS
set -euo pipefail
src=$1 build=$2 suite=$3
if ! compgen -G "/usr/include/pd/z_libpd.h" >/dev/null && ! compgen -G "/usr/include/libpd/z_libpd.h" >/dev/null; then
  echo "no libpd header (apt-get install libpd-dev): skipped"
  exit 77
fi
work=$build/libpd
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$src/tests/libpd" -B "$work/app" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/app" >"$work/app.log" 2>&1 || { cat "$work/app.log"; exit 1; }

status=0
# what the package installs defines no global name but the setups
"$src/tests/install/global_names.sh" "$src" "$work/prefix"/lib*/libquavelet.a \
  "$work/prefix"/lib/pd-externals/quavelet/quavelet.pd_linux || status=1
# The static app needs no plug-in file: with none on its search path the
# library's classes create there, those of the further entries too, and not
# in the plug-in app.
mkdir -p "$work/empty"
printf '%s\n' '#N canvas 0 0 200 100 12;' '#X obj 10 10 plucked~;' '#X obj 10 40 gen20;' '#X obj 10 70 gq~;' \
  '#X obj 10 100 loadbang;' '#X msg 10 130 \; pd quit;' '#X connect 3 0 4 0;' >"$work/one.pd"
for way in plugin static; do
  out=$("$work/app/quavelet-embed-$way" -path "$work/empty" -lib quavelet -lib gen20 -lib 'gq~' \
        -open "$work/one.pd" 2>&1) || status=1
  created=yes banner=yes
  grep -q "couldn't create" <<<"$out" && created=no
  grep -qx "Quavelet: version: 0.09" <<<"$out" || banner=no
  expected=$([ "$way" = static ] && echo yes || echo no)
  if [ "$created $banner" != "$expected $expected" ]; then
    echo "$way app without the plug-in file: created $created, banner $banner; expected $expected:"
    echo "$out"
    status=1
  fi
done
for way in plugin static; do
  filter='RealHost*'
  # That test loads the plug-in a second time under another name after the
  # library has loaded, and expects the second entry to find its class
  # there. In the static app the plug-in is a second copy of the library
  # beside the linked-in one: its entry knows only its own copy's classes.
  [ "$way" = static ] && filter+=':-RealHostEscalator.SecondEntryAfterTheLoaderRegistersNothingAgain'
  echo "== the real-host suite in the app, $way"
  QUAVELET_PD="$work/app/quavelet-embed-$way" "$suite" --gtest_filter="$filter" --gtest_brief=1 || status=1
done
exit $status
