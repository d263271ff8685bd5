# Steps the tools' scripts share; sourced (". tools/lib/common.sh"), not run.
# shellcheck shell=bash

# shellcheck disable=SC2034  # (these two are for the scripts that source this)
# Debian's archive, for every root, source package and host the tools fetch
quavelet_mirror=${QUAVELET_DEBIAN_MIRROR:-http://deb.debian.org/debian}

# The command line every batch run of a host starts with: no GUI, no audio,
# no preferences, the console on stderr.
pd_batch=(-nogui -batch -noaudio -noprefs -stderr)

# "M min S s" since SECONDS was $1
took() { echo "$(( (SECONDS - $1) / 60 )) min $(( (SECONDS - $1) % 60 )) s"; }

# Whether a Debian package (name or name:arch) is installed.
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Holds the lock beside a cache (PATH.lock, on descriptor 9) for the rest of
# the script: one run at a time uses or makes it.
lock_cache() {
  mkdir -p "$(dirname "$1")"
  exec 9>"$1.lock"
  flock 9
}

# Whether the cached folder $1 was made by recipe $2, less than 30 days ago
# (Debian's point releases move on), and $3 (a REBUILD variable) is not 1.
cache_fresh() {
  [ "${3:-0}" != 1 ] && [ -f "$1/.quavelet-recipe" ] &&
    [ "$(cat "$1/.quavelet-recipe")" = "$2" ] && [ -z "$(find "$1/.quavelet-recipe" -mtime +30)" ]
}

# Copies the tree in the current folder into the folder $1: the files git
# knows or would add, as they stand now (deleted ones left out); outside git,
# everything but the build folders.
clean_copy() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard \
      | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done \
      | tar --null -T - -cf - | tar -xf - -C "$1"
  else
    tar --exclude='./build*' --exclude=./demo/out --exclude='./obj-*' -cf - . | tar -xf - -C "$1"
  fi
}

# ------------------------------------------------------------ the platforms
# The rows of the platforms table (tools/lib/platforms), its columns as its
# header says; with an argument, only those of that system (linux, windows).
platforms_table() {
  grep -v -e '^#' -e '^[[:space:]]*$' "$(dirname "${BASH_SOURCE[0]}")/platforms" | awk -v os="${1:-}" 'os == "" || $2 == os'
}

# The CMake arguments that cross-build for platform $1, one a line; pd64's
# header folder is $2.
platform_cmake_args() {
  local name float toolchain
  while read -r name _ _ float toolchain _; do
    [ "$name" = "$1" ] || continue
    [ "$toolchain" = - ] || echo "--toolchain=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/cmake/toolchains/$toolchain.cmake"
    [ "$float" = 32 ] || { echo "-DQUAVELET_FLOATSIZE=$float"; echo "-DPD_INCLUDE_DIR=$2"; }
    return 0
  done < <(platforms_table "")
  echo "no platform $1 in tools/lib/platforms" >&2
  return 1
}

# ------------------------------------------------------------ shared builds
# A build is made once and used by every tool that needs it: tools/package
# and tools/test-foreign-hosts build each platform in the same folder with
# the same options, and tools/package and tools/test-windows share the
# Windows build. Every such build is dated by the last commit (as a package
# is; outside git, now), so that the library tested is the one packaged.
release_epoch() { git log -1 --format=%ct 2>/dev/null || date +%s; }
# Runs a command (or function) with SOURCE_DATE_EPOCH so set, unless it is set.
dated() { SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(release_epoch)} "$@"; }

# Where the library of Linux platform $2 is built, for the package folder $1
# (tools/package's OUTDIR, build/package by default).
platform_dir() { [ "$2" = native ] && echo "$1/build" || echo "$1/build-$2"; }

# Configures and builds the library of platform $2 in folder $1 (the rig
# too when $3 is ON; pd64's header folder is $4). The compiler's output goes
# to $1/build.log, which keeps that of the last build that compiled anything: its
# warnings stay there when a later build finds the library made.
build_platform_library() {
  local dir=$1 platform=$2 tests=$3 args=()
  mapfile -t args < <(platform_cmake_args "$platform" "$4")
  dated cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQUAVELET_TESTS="$tests" -DQUAVELET_BENCH=OFF \
    -DQUAVELET_SANITIZE=OFF -DQUAVELET_INSTALL_DIR=quavelet "${args[@]}" >/dev/null
  build_logged "$dir" quavelet
}

# Builds target $2 (all when empty) of build folder $1 (dated) into
# $1/build.log as above, with the caller's $jobs; shows the log's end if the
# build fails.
build_logged() {
  local dir=$1 target=()
  [ -z "${2:-}" ] || target=(--target "$2")
  if ! dated cmake --build "$dir" -j "${jobs:-$(nproc)}" "${target[@]}" >"$dir/build.log.new" 2>&1; then
    tail -n 30 "$dir/build.log.new" >&2
    mv "$dir/build.log.new" "$dir/build.log"
    return 1
  fi
  if grep -q "Building CXX object\|Linking CXX" "$dir/build.log.new" || [ ! -f "$dir/build.log" ]; then
    mv "$dir/build.log.new" "$dir/build.log"
  else
    rm "$dir/build.log.new"
  fi
}

# The Windows build folder shared by tools/test-windows and tools/package
# (WINDOWS_BUILD_DIR, default build-windows/), configured for both: the
# rig and its tests as tools/test-windows builds them, the library folder
# as a package lays it out.
windows_build_dir() { echo "${WINDOWS_BUILD_DIR:-build-windows}"; }
configure_windows() {
  dated cmake -S . -B "$1" -DCMAKE_TOOLCHAIN_FILE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/cmake/toolchains/windows-amd64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQUAVELET_INSTALL_DIR=quavelet >/dev/null
}
