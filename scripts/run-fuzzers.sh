#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds each, keeping corpora between runs.
# A hang of more than 10 s on one input or more than 1 GiB of memory counts as a finding, like a crash.
# FUZZ_JOBS targets run at a time (default 1); each one's summary is printed when it ends.
# Usage: run-fuzzers.sh BUILD [SECONDS] [TARGET...]
set -euo pipefail
build=$1
seconds=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
jobs=${FUZZ_JOBS:-1}

# One target; the whole output is kept in the corpus folder, its summary lines are printed in one piece.
fuzz() {
    local fuzzer=$1 name status=0
    name=$(basename "$fuzzer")
    local corpus="$build/corpus/$name" seeds="tests/fuzz/seeds/$name" log="$build/corpus/$name.log"
    mkdir -p "$corpus"
    local args=("$corpus")
    [ -d "$seeds" ] && args+=("$seeds")
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
        -artifact_prefix="$build/corpus/$name-" "${args[@]}" > "$log" 2>&1 || status=$?
    local summary
    summary=$(grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Done|timeout|out-of-memory' "$log" || true)
    [ $status -eq 0 ] || summary+=$'\n'"!! $name failed (exit $status); its output is in $log"
    printf '== %s for %ss\n%s\n' "$name" "$seconds" "$summary"
    return $status
}

status=0
running=0
for fuzzer in "$build"/fuzz/*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
        continue
    fi
    fuzz "$fuzzer" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
done
while [ $running -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit $status
