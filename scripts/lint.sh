#!/usr/bin/env bash
# Runs clang-tidy (the root's .clang-tidy) over the project's C++ sources, using the compile commands of a build
# tree. Exits non-zero on any finding.
#   scripts/lint.sh BUILD_DIR            every tracked .cpp file
#   scripts/lint.sh BUILD_DIR BASE       only the files changed since BASE (committed, staged or not), a header
#                                        standing for the .cpp file of the same name beside it
set -euo pipefail
build=$1
base=${2:-}
jobs=${LINT_JOBS:-$(nproc)}
root=$(git rev-parse --show-toplevel)
cd "$root"

if [[ ! -f $build/compile_commands.json ]]; then
    echo "lint: $build/compile_commands.json is missing (configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2
    exit 2
fi

if [[ -z $base ]]; then
    mapfile -t files < <(git ls-files '*.cpp')
else
    if ! git rev-parse -q --verify "$base^{commit}" > /dev/null; then
        echo "lint: there is no $base to compare with: nothing checked (make lint checks every file)"
        exit 0
    fi
    # Changed against where this branch left BASE, plus what is not committed yet.
    fork=$(git merge-base HEAD "$base")
    mapfile -t changed < <({ git diff --name-only --diff-filter=d "$fork" -- '*.cpp' '*.h'; \
        git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } | sort -u)
    files=()
    for f in "${changed[@]}"; do
        [[ $f == *.h ]] && f=${f%.h}.cpp
        [[ -f $f ]] && files+=("$f")
    done
    mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u | sed '/^$/d')
fi

# Only the files the build tree compiles (a fuzz target is not in every tree), each as one anchored pattern.
mapfile -t patterns < <(printf '%s\n' "${files[@]}" | python3 -c '
import json, re, sys
root, db = sys.argv[1], sys.argv[2]
known = {e["file"] for e in json.load(open(db))}
for f in sys.stdin.read().split():
    if root + "/" + f in known:
        print("^" + re.escape(root + "/" + f) + "$")
' "$root" "$build/compile_commands.json")
if [[ ${#patterns[@]} -eq 0 ]]; then
    echo "lint: no C++ source to check"
    exit 0
fi
echo "lint: ${#patterns[@]} files, $jobs at a time"

# The project's own headers are checked where they are included, never Qt's nor the build tree's generated ones.
headers="^$root/(app|bench|core|firmware|forms|history|overview|reports|resources|sim|submit|tester|testrun|tests|tools|uicontrols)/"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -quiet -p "$build" -j "$jobs" -header-filter "$headers" "${patterns[@]}" > "$log" 2>&1 || status=$?
# Keep the findings, drop the echoed command lines and clang-tidy's counts of what it suppressed.
# run-clang-tidy always asks for colour: taken out where the output is not a terminal.
if [[ -t 1 ]]; then strip=cat; else strip=(sed 's/\x1b\[[0-9;]*m//g'); fi
grep -v -e '^clang-tidy' -e 'warnings\? generated\.' -e '^Suppressed [0-9]* warnings' -e '^Use -header-filter=' \
    -e 'warnings\? treated as errors' -e '^Use -system-headers' "$log" | "${strip[@]}" || true
if [[ $status -ne 0 ]]; then
    echo "lint: findings above (fix them, or NOLINT(check): why on the line)" >&2
    exit 1
fi
echo "lint: clean"
