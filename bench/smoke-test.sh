#!/usr/bin/env bash
# The benchmarks' smoke test (ctest bench/smoke, bench/smoke_failed_row): runs
# scripts/bench --smoke on the build folder as it is.
#   smoke-test.sh SOURCE BUILD            every row: each prints a figure, none
#                                         fails, the script ends well, and on an
#                                         empty home nothing is written outside
#                                         the run's own folders
#   smoke-test.sh SOURCE BUILD failed-row a few rows, two of them failing on
#                                         purpose (an empty installation folder):
#                                         the table still comes, with those rows
#                                         marked failed and the others' figures,
#                                         and the script ends badly
set -uo pipefail
top=$1 build=$2 mode=${3:-all}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
bad() {
  echo "bench smoke test: $*" >&2
  echo "--- scripts/bench --smoke printed:" >&2
  cat "$out" >&2
  exit 1
}
# The run's result rows: what follows the table's heading.
rows() { sed -n '/^measured (one run)/,$p' "$out" | tail -n +2; }

if [ "$mode" = all ]; then
  # On an empty home and no folders given: every row keeps to the run's own
  # folders (keep-to-scratch says what it finds elsewhere).
  "$top/tests/scripts/keep-to-scratch" env MDR_BUILD_DIR="$build" "$top/scripts/bench" --smoke \
    >"$out" 2>&1
  status=$?
  [ "$status" -ne 65 ] || bad "a row wrote outside the run's own folders"
  grep -q '^measured (one run)' "$out" || bad "no table printed"
  [ "$status" -eq 0 ] || bad "scripts/bench --smoke ended with $status"
  ! rows | grep -q 'FAILED' || bad "a row failed"
  [ "$(rows | grep -c .)" -gt 0 ] || bad "the table is empty"
else
  MDR_BUILD_DIR=$build MDR_BENCH_ONLY="jet export idle start" MDR_BENCH_FAIL="export idle" \
    "$top/scripts/bench" --smoke >"$out" 2>&1
  status=$?
  grep -q '^measured (one run)' "$out" || bad "no table printed"
  [ "$status" -ne 0 ] || bad "scripts/bench --smoke ended well with failing rows"
  rows | grep -q '^export: FAILED' || bad "the export row is not marked failed"
  rows | grep -q '^idle: FAILED' || bad "the idle row is not marked failed"
  rows | grep -q '^jet: select by key.* [0-9]' || bad "the jet row printed no figure"
  rows | grep -q '^service start to its first pass.* [0-9]' || bad "the start row printed no figure"
fi
