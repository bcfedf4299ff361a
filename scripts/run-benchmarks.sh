#!/usr/bin/env bash
# Runs every benchmark program of a build; each prints its own figures.
set -euo pipefail
build=$1
for b in "$build"/bench/*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
done
