#!/usr/bin/env bash
# Checks that every C and C++ source of the tree is laid out as .clang-format says.
# usage: format_test.sh SOURCE_DIR CLANG_FORMAT MAJOR_VERSION
set -uo pipefail
source_dir=$1 clang_format=$2 major=$3

if [ -z "$clang_format" ] || ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "style.format: skipped: clang-format $major is not installed"
  exit 77
fi
version=$("$clang_format" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [ "$version" != "$major" ]; then
  echo "style.format: skipped: the tree is laid out by clang-format $major, this is $version"
  exit 77
fi

cd "$source_dir" || exit 1
mapfile -d '' files < <(find include platform security install tools tests bench examples \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 | sort -z)
if [ ${#files[@]} -eq 0 ]; then
  echo "style.format: no sources found under $source_dir"
  exit 1
fi
if ! "$clang_format" --dry-run --Werror --style=file "${files[@]}"; then
  echo "style.format: the files above are not laid out as .clang-format says;" \
       "run tools/format and look at the change"
  exit 1
fi
echo "style.format: ${#files[@]} files laid out as .clang-format says"
