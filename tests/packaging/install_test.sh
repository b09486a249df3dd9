#!/bin/bash
# "cmake --install" puts both programs, the manual pages and the docs under
# the prefix, and the installed programs run from there.
#
#   install_test.sh CMAKE BUILD_DIR VERSION
set -u
. "$(dirname "$0")/common.sh"

cmake=$1 build=$2 version=$3
prefix=$scratch/prefix

if ! "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  fail "cmake --install failed"
  finish
fi

. "$(dirname "$0")/installed_tree.sh"
check_installed_tree "$prefix" "$build" "$version"

finish
