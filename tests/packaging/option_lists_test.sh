#!/bin/bash
# The batch tool's options, as --help prints them, are exactly those that the
# manual page and the README list, in the same order; the formats of --format
# are those the README names; and the exit statuses that --help lists (from
# the one table of src/job/run_end) are those the manual page explains.
#
#   option_lists_test.sh HILLCAST_BATCH MAN_PAGE README
set -u
. "$(dirname "$0")/common.sh"

batch=$1 page=$2 readme=$3

help=$("$batch" --help) || fail "--help exits with $?"

# "  --name NAME   help text" -> "--name NAME" (an argument may be A,B)
from_help=$(printf '%s\n' "$help" | sed -n 's/^  \(--[a-z0-9-]*\( [A-Z,]\{1,\}\)\{0,1\}\).*/\1/p')
# ".TP" followed by "\fB\-\-name\fR \fINAME\fR" -> "--name NAME"
from_page=$(sed -n '/^\.TP$/{n;s/\\fB\\-\\-\([a-z0-9\\-]*\)\\fR\( \\fI\([A-Z,]*\)\\fR\)\{0,1\}$/--\1 \3/p;}' "$page" |
            sed 's/\\-/-/g; s/ $//')
# "| `--name NAME` | ..." in the README's option table -> "--name NAME"
from_readme=$(sed -n 's/^| `\(--[a-z0-9-]*\( [A-Z,]\{1,\}\)\{0,1\}\)` |.*/\1/p' "$readme")

[ -n "$from_help" ] || fail "no options found in --help"
for source in page readme; do
  eval "list=\$from_$source"
  if [ "$list" != "$from_help" ]; then
    fail "the $source lists other options than --help:"
    diff <(printf '%s\n' "$from_help") <(printf '%s\n' "$list") | sed 's/^/    /' >&2
  fi
done

# Every word of the format table, as --help lists them under --format, stands
# in backquotes in the README's --format row.
formats=$(printf '%s\n' "$help" | sed -n 's/^  --format FORMAT *//p' | grep -o '[a-z0-9]* (' | sed 's/ ($//')
[ -n "$formats" ] || fail "--help lists no format under --format"
readme_formats=$(grep '^| `--format FORMAT` |' "$readme")
for word in $formats; do
  printf '%s\n' "$readme_formats" | grep -q "\`$word\`" ||
    fail "the README's --format row does not name the format $word"
done

# "Exit status: 0 done; 2 refused input; 3, 4, 5, 101 ..." -> every number
codes=$(printf '%s\n' "$help" | sed -n '/^Exit status:/,/^$/p' | grep -o '\b[0-9]\{1,3\}\b' | sort -u)
[ -n "$codes" ] || fail "--help names no exit status"
exit_section=$(sed -n '/^\.SH "\{0,1\}EXIT STATUS/,/^\.SH /p' "$page")
for code in $codes; do
  printf '%s\n' "$exit_section" | grep -q "^\.B\(R\)\{0,1\} .*\b$code\b" ||
    fail "exit status $code (in --help) is not explained in the manual page"
done
# ... and the manual page explains no status that --help does not list.
page_codes=$(printf '%s\n' "$exit_section" | grep '^\.B\(R\)\{0,1\} ' | grep -o '\b[0-9]\{1,3\}\b' | sort -u)
for code in $page_codes; do
  printf '%s\n' "$codes" | grep -qx "$code" ||
    fail "exit status $code (in the manual page) is not listed by --help"
done

finish
