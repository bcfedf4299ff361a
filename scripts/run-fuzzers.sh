#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds each, keeping corpora between runs.
# A hang of more than 10 s on one input or more than 1 GiB of memory counts as a finding, like a crash.
# Usage: run-fuzzers.sh BUILD [SECONDS] [TARGET...]
set -euo pipefail
build=$1
seconds=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
status=0
for fuzzer in "$build"/fuzz/*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
        continue
    fi
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    seeds="tests/fuzz/seeds/$name"
    echo "== $name for ${seconds}s"
    args=("$corpus")
    [ -d "$seeds" ] && args+=("$seeds")
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
        -artifact_prefix="$build/corpus/$name-" "${args[@]}" 2>&1 |
        grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Done|timeout|out-of-memory' || status=1
done
exit $status
