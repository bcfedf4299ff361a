#!/usr/bin/env bash
# Takes a screenshot of the main window under Xvfb: scripts/screenshot.sh BUILD/bin OUT.png
set -euo pipefail
bin=$1
out=$2
display=:97
Xvfb "$display" -screen 0 800x700x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$program" "$xvfb" 2>/dev/null || true' EXIT
sleep 1
folder=$(mktemp -d)
cp "$bin/veko5000" "$folder/"
DISPLAY=$display "$folder/veko5000" &
program=$!
sleep 3
DISPLAY=$display import -window root -crop 670x612+0+0 "$out"
rm -rf "$folder"
