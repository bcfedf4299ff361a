#!/usr/bin/env bash
# Lists the tracked C++ files (.h, .cpp) that the project's .clang-format would change, and fails when there are
# any; `make format` reformats them. With file names as arguments, checks those files only.
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"
command -v clang-format > /dev/null || { echo "check-format: clang-format is not installed" >&2; exit 2; }
if [[ $# -gt 0 ]]; then
    printf '%s\0' "$@"
else
    git ls-files -z '*.h' '*.cpp'
fi > "${TMPDIR:-/tmp}/check-format.$$"
trap 'rm -f "${TMPDIR:-/tmp}/check-format.$$"' EXIT
# clang-format names each file it would change in a warning; files go fifty to a process, a process a core.
mapfile -t differ < <(xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run < "${TMPDIR:-/tmp}/check-format.$$" 2>&1 |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [[ ${#differ[@]} -eq 0 ]]; then
    exit 0
fi
printf '%s\n' "${differ[@]}"
echo "check-format: ${#differ[@]} files differ from .clang-format (fix with: make format)" >&2
exit 1
