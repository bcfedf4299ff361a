#!/usr/bin/env bash
# Runs every benchmark program of a build, then prints one table of what each measured beside its peer.
# A benchmark reports a row by printing a line "TABLE|measure|ours|peer|peer's figure|ours / peer", followed
# by "|aim|met" or "|aim|missed" when the measure has an aim. A missed aim shows in the table; the exit status
# is non-zero only when a benchmark program failed (it exited non-zero or was killed).
set -euo pipefail
build=$1
out=$(mktemp)
trap 'rm -f "$out" "$out.table"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
failed=()
for b in "$build"/bench/*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    code=0
    "$b" | tee -a "$out" || code=$?
    [ "$code" -eq 0 ] || failed+=("$(basename "$b") (exit status $code)")
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
{
    grep '^TABLE|' "$out" || true
    # Google Benchmark prints its own rows; the one the program pays (real pump) has no peer.
    awk '/^BM_ReadTesterLine_RealPump / { printf "TABLE|tester reply line through the port functions, CPU|%s %s|-|-|-\n", $4, $5; exit }' "$out"
} | awk -F'|' '
    BEGIN { print "| Measure | Ours | Peer | Peer'"'"'s figure | Ours / peer | Aim |"; print "|---|---|---|---|---|---|" }
    {
        printf "|"
        for (i = 2; i <= 6; i++) printf " %s |", $i
        if (NF >= 8) printf " %s: %s |\n", $7, $8; else print " - |"
    }' > "$out.table"
echo
echo "Machine: $(nproc) cores; load average $load_before before, $load_after after; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
cat "$out.table"
echo
met=$(grep -c ': met |$' "$out.table" || true)
missed=$(grep -c ': missed |$' "$out.table" || true)
echo "Aims: $met met, $missed missed."
if [ "${#failed[@]}" -gt 0 ]; then
    printf 'Failed to run: %s\n' "${failed[@]}"
    exit 1
fi
