#!/bin/bash
# The Debian package: cpack builds it from the build tree, its control fields
# name the package, version, section, maintainer and the libraries it needs,
# and unpacked into an empty root it holds a working installation.
#
#   deb_test.sh CPACK BUILD_DIR VERSION
set -u
. "$(dirname "$0")/common.sh"
need dpkg-deb

cpack=$1 build=$2 version=$3

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" \
       >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack -G DEB failed"
  finish
fi
arch=$(dpkg --print-architecture)
deb=$scratch/out/hillcast_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
  fail "no $(basename "$deb"); cpack wrote: $(ls "$scratch/out")"
  finish
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = hillcast ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Maintainer)" = "HILLCAST developers <dev@hillcast.invalid>" ] ||
  fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for library in libc6 libstdc++6 libncursesw6 libtinfo6; do
  # As a whole name: "libc6" must not be satisfied by "libc6-dev".
  printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$library" ||
    fail "Depends lacks $library: $depends"
done

# Only what belongs to the package, under /usr, owned by root.
contents=$(dpkg-deb -c "$deb")
outside=$(printf '%s\n' "$contents" | awk '{print $6}' | grep -v -e '^\./$' -e '^\./usr/')
[ -z "$outside" ] || fail "package files outside /usr: $outside"
foreign=$(printf '%s\n' "$contents" | awk '$2 != "root/root" {print $6}')
[ -z "$foreign" ] || fail "package files not owned by root: $foreign"

root=$scratch/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"

. "$(dirname "$0")/installed_tree.sh"
check_installed_tree "$root/usr" "$build" "$version"

# The packaged programs are stripped builds of the same code: they write the
# same files as the build tree's batch tool.
for dir in packaged built; do mkdir -p "$scratch/$dir"; done
args=(--quiet --formula "2*sin(x)+z^2" --x1 -1 --z1 -1 --x2 1 --z2 1 --xsteps 3 --zsteps 2
      --name same)
(cd "$scratch/packaged" && "$root/usr/bin/hillcast-batch" "${args[@]}") || fail "packaged job failed"
(cd "$scratch/built" && "$build/hillcast-batch" "${args[@]}") || fail "built job failed"
for file in same.pov same.inc; do
  cmp -s "$scratch/packaged/$file" "$scratch/built/$file" ||
    fail "$file from the package differs from the build tree's"
done

finish
