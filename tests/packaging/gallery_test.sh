#!/bin/bash
# The README's gallery can be remade: scripts/render-gallery.sh runs with the
# built batch tool and writes the six pictures the README shows, each a PNG of
# the size it asks for that is not blank; the committed ones stay small.
#
#   gallery_test.sh SOURCE_DIR HILLCAST_BATCH
set -u
. "$(dirname "$0")/common.sh"
need povray file

source_dir=$1 batch=$2
out=$scratch/gallery

if ! output=$(HILLCAST_BATCH=$batch OUT=$out STEPS=40 SIZE=160x120 \
              "$source_dir/scripts/render-gallery.sh" 2>&1); then
  fail "render-gallery.sh failed: $output"
  finish
fi
shown=$(grep -o 'docs/gallery/[a-z0-9_]*\.png' "$source_dir/README.md" | sort -u)
[ -n "$shown" ] || fail "the README shows no gallery picture"
for picture in $shown; do
  name=$(basename "$picture")
  case "$(file -b "$out/$name")" in
    "PNG image data, 160 x 120,"*) ;;
    *) fail "$name: not a 160 x 120 PNG: $(file -b "$out/$name")" ;;
  esac
  # A blank picture compresses to almost nothing; a rendered surface does not.
  size=$(stat -c %s "$out/$name")
  [ "$size" -gt 3000 ] || fail "$name has only $size bytes: nothing shown?"
  case "$(file -b "$source_dir/$picture")" in
    "PNG image data, 320 x 240,"*) ;;
    *) fail "$picture is not a 320 x 240 PNG" ;;
  esac
  size=$(stat -c %s "$source_dir/$picture")
  [ "$size" -lt 150000 ] || fail "$picture has $size bytes, more than 150 KB"
done

finish
