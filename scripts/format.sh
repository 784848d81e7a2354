#!/usr/bin/env bash
# Applies .clang-format to every C++ file of the project; --check only lists the files that differ.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Tracked and new files that exist in the work tree (a deleted one is not listed).
listed=$(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.hpp' '*.h') ||
  { echo "format: git could not list the files of $root" >&2; exit 1; }
mapfile -t files < <(while read -r f; do [ -f "$f" ] && echo "$f"; done <<<"$listed")
# With no file named, clang-format would read standard input and pass.
[ ${#files[@]} -gt 0 ] || { echo "format: no C++ file found in $root" >&2; exit 1; }
if [ "${1:-}" = --check ]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
