#!/usr/bin/env bash
# Instructions per typed key in the middle of the generated 20 MB text
# (callgrind, headless): the editor pages down to the text's middle and
# types N characters in one run and 2N in another; the difference of the
# two totals, over N, is what one key costs, loading and paging left out.
#   bash bench/key_cost.sh [BUILD_DIR] [N]
# SEKIRA=PATH measures another build of the editor; ROWS=R a screen of R
# rows (--rows, 25 unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
n=${2:-200}
rows=${ROWS:-25}
cmake --build "$build" --target sekira sample_file >/dev/null
command -v valgrind >/dev/null || { echo "needs valgrind (apt-get install valgrind)" >&2; exit 1; }

work=$(mktemp -d /tmp/sekira-keys-XXXXXX)
trap 'rm -rf "$work"' EXIT
file=$work/sample.txt
read -r records _ < <("$build/bench/sample_file" "$file")
# A page is the window's text rows less one (22 on 25 rows); half the
# records' worth of pages puts the window in the middle.
pages=$((records / 2 / (rows - 3)))
keys() {
  { for ((k = 0; k < pages; k++)); do printf '<ROLLUP>'; done
    for ((k = 0; k < $1; k++)); do printf 'x'; done
    echo; } >"$2"
}
keys "$n" "$work/keys1"
keys $((2 * n)) "$work/keys2"
# The run ends when the keys do (exit code 3).
total() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg" "${SEKIRA:-$build/sekira}" -s --rows="$rows" --keys="$1" "$file" \
    >/dev/null 2>"$work/log" || true
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log"
}
one=$(total "$work/keys1")
two=$(total "$work/keys2")
awk -v a="$one" -v b="$two" -v n="$n" -v rows="$rows" 'BEGIN {
  printf "instructions per typed key in the middle of the text (%d rows): %.0f\n", rows, (b - a) / n
}'
