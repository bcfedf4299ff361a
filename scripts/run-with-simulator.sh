#!/usr/bin/env bash
# Starts the tester simulator with a scenario (VEKO_SCENARIO, default: a passing LV unit), then the program.
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")/.." && pwd)
scenario=${VEKO_SCENARIO:-$here/resources/scenarios/pass-lv.json}
sim_pid=""
if [ -x "$bin/veko5000-sim" ]; then
    out=$(mktemp)
    "$bin/veko5000-sim" --scenario "$scenario" > "$out" &
    sim_pid=$!
    # SIGTERM lets the simulator remove its device file.
    trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; rm -f "$out"' EXIT
    for _ in $(seq 50); do
        [ -s "$out" ] && break
        kill -0 "$sim_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -s "$out" ]; then
        echo "Simulated tester on $(head -n 1 "$out") (scenario $(basename "$scenario"))"
    else
        echo "The tester simulator did not start; running without it" >&2
    fi
fi
"$bin/veko5000"
