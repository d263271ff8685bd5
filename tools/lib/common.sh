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
