#!/bin/bash
# The README's commands work as written: every hillcast-batch command in its
# shell blocks is run from a directory where build/ is the build tree, and the
# povray commands that follow render what it wrote (at a small size). Its
# relative links resolve in the source tree.
#
#   readme_test.sh README BUILD_DIR
set -u
. "$(dirname "$0")/common.sh"
need povray

readme=$1 build=$2
source_dir=$(dirname "$readme")

# The lines of ```sh blocks, continuation lines joined.
commands=$(awk '
  /^```sh$/ { inside = 1; next }
  /^```/    { inside = 0; next }
  inside {
    line = pending $0
    if (line ~ /\\$/) { sub(/\\$/, "", line); pending = line; next }
    pending = ""
    sub(/^ +/, "", line)
    print line
  }' "$readme")

work=$scratch/work
mkdir -p "$work"
ln -s "$build" "$work/build"

ran=0
while IFS= read -r command; do
  case "$command" in
    build/hillcast-batch\ *)
      output=$(cd "$work" && sh -c "$command" 2>&1) ||
        fail "README command failed: $command"$'\n'"$output"
      ran=$((ran + 1))
      ;;
    povray\ *)
      output=$(cd "$work" && sh -c "$command +W64 +H48 -D -V +A0.3" 2>&1) ||
        fail "README command failed: $command"$'\n'"$output"
      # "Possible Parse Error" is a warning every scene without #version gets.
      errors=$(printf '%s\n' "$output" | grep -e '^Parse Error' -e '^Render Error' -e '^Fatal')
      [ -z "$errors" ] || fail "POV-Ray reports errors for: $command"$'\n'"$errors"
      ran=$((ran + 1))
      ;;
  esac
done <<<"$commands"
[ "$ran" -ge 2 ] || fail "found only $ran hillcast-batch/povray commands in the README's sh blocks"

for target in $(grep -o '](\([^)#:]*\))' "$readme" | sed 's/^](//; s/)$//' | sort -u); do
  [ -e "$source_dir/$target" ] || fail "README links to $target, which does not exist"
done

finish
