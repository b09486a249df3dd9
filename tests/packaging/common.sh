# Shared by the packaging tests: failure reporting and a scratch directory
# that is removed on exit.

failures=0

# fail MESSAGE...: records a failure and goes on, so one run shows them all.
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# finish: the test's exit status.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "ok"
  exit 0
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/hillcast-packaging.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# need TOOL...: skips the test (ctest exit code 77) when a tool is missing.
need() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool is not installed (scripts/ensure-deps.sh installs it)"
      exit 77
    fi
  done
}
