#!/usr/bin/env bash
# Runs every benchmark program of a build, then prints one table of what each measured beside its peer.
# A benchmark reports a row by printing a line "TABLE|measure|ours|peer|peer's figure|ours / peer".
set -euo pipefail
build=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
status=0
for b in "$build"/bench/*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" | tee -a "$out" || status=1
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
{
    grep '^TABLE|' "$out" || true
    # Google Benchmark prints its own rows; the one the program pays (real pump) has no peer.
    awk '/^BM_ReadTesterLine_RealPump / { printf "TABLE|tester reply line through the port functions, CPU|%s %s|-|-|-\n", $4, $5; exit }' "$out"
} | awk -F'|' '
    BEGIN { print "| Measure | Ours | Peer | Peer'"'"'s figure | Ours / peer |"; print "|---|---|---|---|---|" }
    { printf "|"; for (i = 2; i <= NF; i++) printf " %s |", $i; print "" }' > "$out.table"
echo
echo "Machine: $(nproc) cores; load average $load_before before, $load_after after; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
cat "$out.table"
rm -f "$out.table"
exit $status
