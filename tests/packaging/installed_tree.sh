# check_installed_tree ROOT BUILD_DIR VERSION: what an installation under ROOT
# (a --prefix, or usr/ of an unpacked package) must hold, and that its
# programs run from there.
check_installed_tree() {
  local root=$1 build=$2 version=$3

  for program in hillcast hillcast-batch; do
    [ -x "$root/bin/$program" ] || fail "bin/$program is missing or not executable"
  done
  for page in hillcast.1 hillcast-batch.1; do
    local installed=$root/share/man/man1/$page.gz
    if [ ! -f "$installed" ]; then
      fail "share/man/man1/$page.gz is missing"
    elif ! gzip -dc "$installed" | cmp -s - "$build/man/$page"; then
      fail "share/man/man1/$page.gz is not the built page $build/man/$page"
    fi
  done

  local doc=$root/share/doc/hillcast
  [ -f "$doc/README.md" ] || fail "share/doc/hillcast/README.md is missing"
  # Every relative link and picture of the installed README resolves.
  if [ -f "$doc/README.md" ]; then
    local target
    for target in $(grep -o '](\([^)#:]*\))' "$doc/README.md" | sed 's/^](//; s/)$//' | sort -u); do
      [ -e "$doc/$target" ] || fail "installed README links to $target, which is not installed"
    done
  fi

  local out
  out=$("$root/bin/hillcast-batch" --version 2>&1)
  [ "$out" = "hillcast-batch $version" ] || fail "installed hillcast-batch --version says: $out"

  # A small job: 2 x 2 cells give 6 header lines, 4 x 4 records of 6 lines
  # and the closing line.
  local work=$scratch/job-$(basename "$root")
  mkdir -p "$work"
  if (cd "$work" && "$root/bin/hillcast-batch" --quiet --formula "x*z" --x1 -1 --z1 -1 \
        --x2 1 --z2 1 --xsteps 2 --zsteps 2 --name small) >"$work/log" 2>&1; then
    [ -f "$work/small.pov" ] || fail "the installed batch tool wrote no small.pov"
    [ -f "$work/small.inc" ] || fail "the installed batch tool wrote no small.inc"
    local lines
    lines=$(wc -l <"$work/small.inc" 2>/dev/null)
    [ "$lines" = 103 ] || fail "small.inc has $lines lines, not 103"
    lines=$(wc -l <"$work/small.pov" 2>/dev/null)
    [ "$lines" = 32 ] || fail "small.pov has $lines lines, not 32"
  else
    fail "the installed batch tool failed on a 2 x 2 job: $(cat "$work/log")"
  fi

  # The interactive tool starts (its libraries resolve) and, without a
  # terminal, says so and exits with 1.
  out=$("$root/bin/hillcast" </dev/null 2>&1)
  local status=$?
  [ "$status" -eq 1 ] || fail "installed hillcast without a terminal exits with $status: $out"
  case "$out" in
    *terminal*) ;;
    *) fail "installed hillcast without a terminal says: $out" ;;
  esac
}
