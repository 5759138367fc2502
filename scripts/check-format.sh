#!/usr/bin/env bash
# Fails, naming them, when C/C++ files of the tree (default: this checkout) differ from what the tree's
# .clang-format makes of them. Uses Debian's clang-format only: another version formats differently.
#   check-format.sh [folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${1:-$here/..}" && pwd)
formatter=${VORN_CLANG_FORMAT:-/usr/bin/clang-format}
[ -x "$formatter" ] || { echo "check-format: $formatter is missing (scripts/bootstrap.sh installs it)" >&2; exit 2; }

cd "$root"
patterns=('*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.inl')
list_sources() { # NUL-separated, relative to the root
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # tracked and new files, less those deleted but not yet committed
    git ls-files -z --cached --others --exclude-standard -- "${patterns[@]}" \
      | while IFS= read -r -d '' f; do if [ -f "$f" ]; then printf '%s\0' "$f"; fi; done
  else
    local names=() p
    for p in "${patterns[@]}"; do names+=(-o -name "$p"); done
    find . -path './build*' -prune -o -path './.git' -prune -o -type f \( "${names[@]:1}" \) -printf '%P\0'
  fi
}
# One batch per formatter run: it names each file it would change in a "file:line:col: error:" line; a batch
# that fails without naming a file (a broken style file, say) stops the check.
check_batch='out=$("$0" --dry-run --Werror --ferror-limit=1 "$@" 2>&1) && exit 0
names=$(printf "%s\n" "$out" | sed -n "s/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p")
[ -n "$names" ] || { printf "%s\n" "$out" >&2; exit 255; }
printf "%s\n" "$names"'
offending=$(list_sources | xargs -0 -r -P "$(nproc)" -n 32 sh -c "$check_batch" "$formatter" | sort -u)
if [ -n "$offending" ]; then
  echo "check-format: not formatted with $("$formatter" --version | head -n 1); run clang-format -i on:" >&2
  echo "$offending" | sed 's/^/  /' >&2
  exit 1
fi
