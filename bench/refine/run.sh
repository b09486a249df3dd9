#!/bin/bash
# Refined against uniform grids: for four surfaces, the triangles, bytes,
# POV-Ray's parse time and peak memory, and the pixel error of each render
# against the render of a uniform 1600 x 1600 grid, all in one fixed scene.
#
#   bench/refine/run.sh [BUILD_DIR] [WORK_DIR]     (writes WORK_DIR/table.md)
#   SURFACES="dome" bench/refine/run.sh ...         (those surfaces alone)
set -eu
build=$(realpath "${1:-build}")
work=${2:-/tmp/hillcast-refine-bench}
here=$(dirname "$(realpath "$0")")
size=480
mkdir -p "$work" && cd "$work"

# name | formula | range | height scale | camera height | camera distance
# (a factor of the range) | options
surfaces=(
  "bump|1/(1+100*(x*x+z*z))|2|1|2.2|1|"
  "spike|1/(x*x+z*z+0.1)|2|0.15|2.2|1|"
  "waves|sin(x)*cos(z)|4|1|4.5|1|"
  "dome|sqrt(1-(x*x+z*z))|1|1|2.2|2|--holes"
)
# label | steps | refine levels
configs=(
  "uniform 50|50|0" "uniform 100|100|0" "uniform 200|200|0" "uniform 400|400|0"
  "refine 25, 4 levels|25|4" "refine 50, 2 levels|50|2" "refine 50, 3 levels|50|3"
  "refine 50, 4 levels|50|4" "reference 1600|1600|0"
)

scene() {  # NAME SCALE HEIGHT RANGE DISTANCE: the one scene of every run of a surface
  cat > "$1.pov" <<POV
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <1.3*$4*$5, $3, -1.6*$4*$5> look_at <0, 0.3, 0> angle 45 }
light_source { <3*$4, 6*$4, -2*$4> color rgb 1 }
light_source { <-3*$4, 2*$4, -3*$4> color rgb 0.3 shadowless }
background { rgb <0.1, 0.1, 0.15> }
#include "$1.inc"
object { $1 scale <1, $2, 1> pigment { rgb <0.85, 0.7, 0.45> } finish { specular 0.3 } }
POV
}

echo "| surface | grid | triangles | bytes | parse s | POV-Ray peak MB | pixel error % | pixels off % |" > table.md
echo "|---|---|---|---|---|---|---|---|" >> table.md
for s in "${surfaces[@]}"; do
  IFS='|' read -r name formula range scale height distance options <<< "$s"
  if [ -n "${SURFACES:-}" ] && [[ " $SURFACES " != *" $name "* ]]; then continue; fi
  rows=()
  for c in "${configs[@]}"; do
    IFS='|' read -r label steps levels <<< "$c"
    n="${name:0:3}$steps$levels"
    summary=$("$build/hillcast-batch" --formula "$formula" --x1 -"$range" --z1 -"$range" \
      --x2 "$range" --z2 "$range" --xsteps "$steps" --zsteps "$steps" --name "$n" \
      --format mesh2 --normals unit --decimals auto --refine "$levels" --no-space-check $options)
    scene "$n" "$scale" "$height" "$range" "$distance"
    /usr/bin/time -f "%M" -o "$n.mem" povray +I"$n.pov" +O"$n.ppm" +FP +W$size +H$size +A0.3 \
      -D -V > "$n.log" 2>&1
    parse=$(grep -o "Parse Time:.*(\([0-9.]*\) seconds)" "$n.log" | sed 's/.*(\([0-9.]*\) seconds)/\1/' | head -1)
    triangles=$(printf '%s\n' "$summary" | grep -o '[0-9]* triangles' | cut -d' ' -f1)
    bytes=$(stat -c %s "$n.inc")
    rows+=("$label|$triangles|$bytes|$parse|$(( $(cat "$n.mem") / 1024 ))|$n")
    ref=$n
  done
  for r in "${rows[@]}"; do
    IFS='|' read -r label triangles bytes parse mem n <<< "$r"
    err=$(python3 "$here/pixel_error.py" "$n.ppm" "$ref.ppm")
    echo "| $name | $label | $triangles | $bytes | $parse | $mem | ${err% *} | ${err#* } |" >> table.md
  done
done
cat table.md
