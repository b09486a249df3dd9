#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
# As root: one apt-get update, then apt-get install -y of what is missing.
# Otherwise: prints the exact sudo line and fails.
set -eu
cd "$(dirname "$0")/.."

# Build: compiler, CMake, GoogleTest, ncurses. Tests: tmux (terminal tests),
# povray (renders our scenes), groff/man-db (man pages), dpkg-dev (package),
# clang (the clang++ build of the suite, make test-clang), libclang-rt-dev (the
# short fuzz run: libFuzzer with ASan + UBSan), clang-format (make check-format),
# locales (the sources localedef builds the decimal-comma test locales from),
# strace (the tests that refuse a run its threads at the system call).
PACKAGES="g++ cmake make libgtest-dev libncurses-dev tmux povray povray-includes groff-base man-db dpkg-dev file clang libclang-rt-dev clang-format locales strace"
# Benchmarks: Google Benchmark, muparser (the evaluator's peer), python3 (bench/run),
# GNU time (peak RSS).
[ "${1:-}" = "--bench" ] && PACKAGES="$PACKAGES libbenchmark-dev libmuparser-dev python3 time"
[ "${1:-}" = "--fuzz" ] && PACKAGES="$PACKAGES clang libclang-rt-dev"
# The readers the exchange formats are checked with: assimp (assimp-utils),
# admesh, and node for the glTF validator, which npm installs under build/.
PACKAGES="$PACKAGES assimp-utils admesh"
# libpng writes the height field's picture.
PACKAGES="$PACKAGES libpng-dev"
command -v node >/dev/null 2>&1 || PACKAGES="$PACKAGES nodejs"
command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -z "$missing" ]; then
  :
elif [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y $missing
else
  echo "Missing Debian packages. Install them with:"
  echo "  sudo apt-get install -y$missing"
  exit 1
fi

# The Khronos glTF validator (npm gltf-validator), for the tests of the .glb
# files; without the registry the tests that need it are skipped.
validator=build/node/node_modules/gltf-validator/index.js
if [ "${1:-}" = "" ] && [ ! -f "$validator" ]; then
  mkdir -p build/node
  npm install --prefix build/node --no-audit --no-fund --no-save gltf-validator@2.0.0-dev.3.10 ||
    echo "ensure-deps: npm could not install gltf-validator; its tests will be skipped"
fi
