#!/usr/bin/env bash
# The loader stand-in loads the library under the names the Windows package
# gives it (quavelet.m_amd64 for Pd 0.53, quavelet.windows-amd64-32.dll for
# 0.54 on), from a folder holding nothing else.
# Usage: packaged_names.sh WINE_RUN PD_EXE QUAVELET_DLL SCRATCH
set -euo pipefail
wine_run=$1 pd_exe=$2 dll=$3 scratch=$4
rm -rf "$scratch"
mkdir -p "$scratch"
for name in quavelet.m_amd64 quavelet.windows-amd64-32.dll; do
  cp "$dll" "$scratch/$name"
  (cd "$scratch" && "$wine_run" "$pd_exe" ".\\$name" --gtest_brief=1)
  rm "$scratch/$name"
done
