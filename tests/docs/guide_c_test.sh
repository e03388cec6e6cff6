#!/usr/bin/env bash
# The C snippets of a guide compile as written: taken in order they are one program, their
# #include lines at the top and the rest the body of main, compiled with the header and
# linked with the library as an application is (-lvlmdef), so that every name they call
# must be an export.
#
#   guide_c_test.sh GUIDE INCLUDE_DIR LIBRARY_DIR [COMPILER]
set -euo pipefail
guide="$1"
include_dir="$2"
library_dir="$3"
compiler="${4:-cc}"

work="$(mktemp -d "${TMPDIR:-/tmp}/vlm-guide-c.XXXXXX")"
trap 'rm -rf "$work"' EXIT
awk '
  /^[[:space:]]*```/ { if (!inside) { inside = ($0 ~ /```c[[:space:]]*$/); next } inside = 0; next }
  inside && /^[[:space:]]*#include/ { print > "'"$work"'/includes.c"; next }
  inside { print > "'"$work"'/body.c" }
' "$guide"
[ -s "$work/body.c" ] || { echo "expected C snippets in $guide, found none"; exit 1; }
{
  cat "$work/includes.c"
  echo "int main(void)"
  echo "{"
  cat "$work/body.c"
  echo "    return 0;"
  echo "}"
} >"$work/guide.c"
if ! "$compiler" -std=c11 -Wall -o "$work/guide" "$work/guide.c" "-I$include_dir" "-L$library_dir" -lvlmdef -ldl \
     >"$work/compile.log" 2>&1 || grep -q 'warning: implicit declaration' "$work/compile.log"; then
  cat -n "$work/guide.c"
  cat "$work/compile.log"
  echo "expected the snippets of $(basename "$guide") to compile and link as one program"
  exit 1
fi
echo "the C snippets of $(basename "$guide") compile and link as one program"
