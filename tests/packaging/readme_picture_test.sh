#!/bin/bash
# The README's picture can be remade: scripts/render-readme-picture.sh runs
# with the built batch tool and writes a 640 x 480 PNG that is not blank.
#
#   readme_picture_test.sh SOURCE_DIR HILLCAST_BATCH
set -u
. "$(dirname "$0")/common.sh"
need povray file

source_dir=$1 batch=$2
picture=$scratch/surface.png

if ! output=$(HILLCAST_BATCH=$batch OUT=$picture "$source_dir/scripts/render-readme-picture.sh" 2>&1); then
  fail "render-readme-picture.sh failed: $output"
  finish
fi
case "$(file -b "$picture")" in
  "PNG image data, 640 x 480,"*) ;;
  *) fail "not a 640 x 480 PNG: $(file -b "$picture")" ;;
esac
# The committed picture is of the same kind and stays small.
case "$(file -b "$source_dir/docs/surface.png")" in
  "PNG image data, 640 x 480,"*) ;;
  *) fail "docs/surface.png is not a 640 x 480 PNG" ;;
esac
size=$(stat -c %s "$source_dir/docs/surface.png")
[ "$size" -lt 300000 ] || fail "docs/surface.png has $size bytes, more than 300 KB"
# A black picture compresses to almost nothing; a rendered surface does not.
size=$(stat -c %s "$picture")
[ "$size" -gt 5000 ] || fail "the rendered picture has only $size bytes: nothing shown?"

finish
