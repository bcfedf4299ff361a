#!/usr/bin/env bash
# Refreshes the README's screenshots from the manual's screenshot tool: scripts/screenshot.sh [BUILD]
# The tool drives the real window offscreen against the in-process simulated tester (tools/manual).
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target veko5000-screens
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
QT_QPA_PLATFORM=offscreen "$build/tools/veko5000-screens" resources/scenarios "$folder"
for name in main-window verbose-report shop-view; do
    cp "$folder/$name.png" docs/images/
done
