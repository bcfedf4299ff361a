#!/usr/bin/env bash
# Draws the library and program targets of the CMake build and what each links, as docs/images/architecture.svg.
# Run it after a change of targets and commit the picture; it configures a throwaway tree of its own.
# Needs graphviz (dot).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
# Tests, benchmarks, fuzz targets and the system's libraries would hide the layers.
cat > "$tree/CMakeGraphVizOptions.cmake" <<'OPTIONS'
set(GRAPHVIZ_GRAPH_NAME "VEKO-5000 Test Manager")
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_INTERFACE_LIBS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS "^(tst_|bench_|fuzz_|veko.*testsupport|veko.*testhelpers|manual|installed_files|.*_resources_).*")
OPTIONS
cmake -S "$source_dir" -B "$tree" -DBUILD_TESTING=OFF --graphviz="$tree/targets.dot" > /dev/null
# Libraries as boxes, programs as ellipses, read from the top (programs) down to the core.
sed -e 's/^digraph "\(.*\)" {/digraph "\1" {\n  rankdir = "BT";\n  node [fontname = "Helvetica", fontsize = 11];/' \
    "$tree/targets.dot" > "$tree/layers.dot"
dot -Tsvg "$tree/layers.dot" -o "$source_dir/docs/images/architecture.svg"
echo "docs/images/architecture.svg"
