#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds each, keeping corpora between runs.
set -euo pipefail
build=$1
seconds=${2:-60}
status=0
for fuzzer in "$build"/fuzz/*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    seeds="tests/fuzz/seeds/$name"
    echo "== $name for ${seconds}s"
    args=("$corpus")
    [ -d "$seeds" ] && args+=("$seeds")
    "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "${args[@]}" 2>&1 | grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Done' || status=1
done
exit $status
