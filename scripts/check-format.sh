#!/bin/sh
# Fails when a C++ file of the tree differs from what clang-format makes of
# it (the nearest .clang-format: the root's, fuzz/'s for the fuzz targets),
# and names each place. The files are the ones git tracks; outside a git
# checkout, every .cpp and .h under the source folders.
set -eu
cd "$(dirname "$0")/.."
list() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h'
  else
    find bench fuzz src tests \( -name '*.cpp' -o -name '*.h' \) -print0
  fi
}
if ! list | xargs -0 clang-format --dry-run -Werror --style=file; then
  echo "check-format: not formatted; fix with: clang-format -i --style=file FILE" >&2
  exit 1
fi
