#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs test labels several times in a row while stress-ng keeps two CPUs busy, to find tests
# that fail only under load. Prints one line per run and the names of the tests that failed;
# the full output of each run is kept in the log folder.
#
#   bash scripts/stress-suite.sh [build folder]        (default build/dev)
#   RUNS=10 LABELS='integration|gui' JOBS=2 LOGS=/tmp/stress bash scripts/stress-suite.sh
set -u

build="${1:-build/dev}"
runs="${RUNS:-10}"
labels="${LABELS:-integration|gui}"
jobs="${JOBS:-2}"
logs="${LOGS:-$(mktemp -d -t lumeto-stress-XXXXXX)}"
mkdir -p "$logs"

command -v stress-ng >/dev/null || { echo "stress-ng is not installed" >&2; exit 2; }
[ -d "$build" ] || { echo "no build folder at $build" >&2; exit 2; }

stress-ng --cpu 2 --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null; wait "$stress" 2>/dev/null' EXIT

passed_runs=0
for run in $(seq 1 "$runs"); do
    log="$logs/run-$run.log"
    start=$(date +%s)
    ctest --test-dir "$build" -L "$labels" -j"$jobs" --output-on-failure >"$log" 2>&1
    status=$?
    summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)
    echo "run $run/$runs: ${summary:-no summary} ($(( $(date +%s) - start )) s)"
    if [ "$status" -eq 0 ]; then
        passed_runs=$((passed_runs + 1))
    else
        sed -n '/The following tests FAILED/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true
    fi
done
echo "$passed_runs of $runs runs passed under load; logs in $logs"
[ "$passed_runs" -eq "$runs" ]
