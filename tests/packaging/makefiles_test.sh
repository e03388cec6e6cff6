#!/usr/bin/env bash
# The build with CMake's default generator (Unix Makefiles), as a plain
# `cmake -S . -B build && cmake --build build` makes it: it must build as the presets'
# Ninja does, the manual pages included.
#
#   makefiles_test.sh SOURCE_DIR WORK_DIR JOBS
set -euo pipefail
source_dir="$1"
work="$2"
jobs="$3"

if ! command -v make >/dev/null 2>&1; then
  echo "SKIPPED: make is not installed (apt-get install make)"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
# No tests and no benchmarks: what they build, the presets' builds build.
if ! cmake -S "$source_dir" -B "$work" -G "Unix Makefiles" -DVLM_TESTS=OFF -DVLM_BENCH=OFF \
       -DVLM_WERROR=ON >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  echo "expected the configuration with Unix Makefiles to succeed"
  exit 1
fi
if ! cmake --build "$work" --parallel "$jobs" >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log"
  echo "expected the build with Unix Makefiles to succeed"
  exit 1
fi
for file in security/libvlmdef.so.1 bin/install tools/vlmadm/vlmadm; do
  [ -e "$work/$file" ] || { echo "expected $file in the Makefiles build, found none"; exit 1; }
done
if command -v scdoc >/dev/null 2>&1; then
  for source in "$source_dir"/docs/man/*.scd; do
    page="$(basename "$source" .scd)"
    [ -s "$work/man/$page" ] || { echo "expected the manual page man/$page, found none"; exit 1; }
  done
fi
rm -rf "$work"
echo "the Makefiles build builds as the Ninja one does"
