#!/bin/bash
# Each manual page renders without a single groff warning, carries the
# conventional sections and the project's version, and has a NAME line that
# mandb can index.
#
#   man_pages_test.sh VERSION PAGE...
set -u
. "$(dirname "$0")/common.sh"
need groff lexgrog

version=$1
shift

for page in "$@"; do
  name=$(basename "$page")
  if [ ! -s "$page" ]; then
    fail "$name: missing or empty"
    continue
  fi

  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "$name: groff exits with $status"
  [ -z "$warnings" ] || fail "$name: groff warns: $warnings"

  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$name: man -l warns: $warnings"

  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES; do
    grep -qx "\.SH \"\{0,1\}$section\"\{0,1\}" "$page" || fail "$name: no $section section"
  done

  th=$(grep -m1 '^\.TH ' "$page")
  case "$th" in
    *"HILLCAST $version"*) ;;
    *) fail "$name: .TH line does not carry version $version: $th" ;;
  esac

  # lexgrog reads the NAME section the way mandb and whatis do.
  program=${name%.1}
  whatis=$(lexgrog "$page" 2>&1)
  case "$whatis" in
    *"\"$program - "*) ;;
    *) fail "$name: NAME section not indexable: $whatis" ;;
  esac

  # Nothing left of the template.
  if grep -q '@[A-Z]*@' "$page"; then
    fail "$name: unreplaced placeholder: $(grep -m1 '@[A-Z]*@' "$page")"
  fi
done

finish
