#!/usr/bin/env bash
# Lists the tracked C++ files (.h, .cpp) that the project's .clang-format would change, and fails when there are
# any; `make format` reformats them. With file names as arguments, checks those files only.
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"
if [[ $# -gt 0 ]]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files '*.h' '*.cpp')
fi
differ=()
for f in "${files[@]}"; do
    clang-format --dry-run -Werror "$f" > /dev/null 2>&1 || differ+=("$f")
done
if [[ ${#differ[@]} -eq 0 ]]; then
    exit 0
fi
printf '%s\n' "${differ[@]}"
echo "check-format: ${#differ[@]} files differ from .clang-format (fix with: make format)" >&2
exit 1
