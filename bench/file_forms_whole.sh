#!/usr/bin/env bash
# The whole editor on the same 20 MB text as a Shift-JIS file and as a
# UTF-8 file, side by side: open and quit, and open, save (F2 S, Y) and
# quit, headless, RUNS times each, the files taking turns. Two texts: the
# benchmarks' sample, which mixes ASCII, kanji and kana at every
# character, and generated prose, whose characters come in runs. Prints
# the best and the median wall time of each and the UTF-8/Shift-JIS
# ratios.
#   bash bench/file_forms_whole.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-7}
cmake --build "$build" --target sekira sample_file >/dev/null

work=$(mktemp -d /tmp/sekira-forms-XXXXXX)
trap 'rm -rf "$work"' EXIT
: >"$work/no-keys"
printf '<F2>SY' >"$work/save-keys"

# One run of the editor on FILE with KEYS: its wall time in microseconds.
run_once() {
  local start end
  start=$(date +%s%N)
  "$build/sekira" -s --keys="$2" "$1" >/dev/null 2>&1 </dev/null || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

# Best and median (us) of a file of runs.
summary() {
  sort -n "$1" | awk '{t[NR] = $1} END {m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; print t[1], m}'
}

printf '%-22s %10s %8s %10s %8s %7s %8s\n' "" "SJIS best" "median" "UTF-8 best" "median" "best x" "median x"
for text in sample prose; do
  flag=""
  [ "$text" = prose ] && flag=--prose
  "$build/bench/sample_file" $flag "$work/sjis.txt" "$work/utf8.txt" >/dev/null
  cp "$work/sjis.txt" "$work/sjis.want"
  cp "$work/utf8.txt" "$work/utf8.want"
  for what in open save; do
    keys=$work/no-keys
    [ "$what" = save ] && keys=$work/save-keys
    : >"$work/$what.sjis"
    : >"$work/$what.utf8"
    for ((i = 0; i < runs; i++)); do
      run_once "$work/sjis.txt" "$keys" >>"$work/$what.sjis"
      run_once "$work/utf8.txt" "$keys" >>"$work/$what.utf8"
    done
    read -r sb sm < <(summary "$work/$what.sjis")
    read -r ub um < <(summary "$work/$what.utf8")
    awk -v label="$text $what" -v sb="$sb" -v sm="$sm" -v ub="$ub" -v um="$um" 'BEGIN {
      printf "%-22s %10.1f %8.1f %10.1f %8.1f %7.2f %8.2f\n", label " ms", sb / 1000, sm / 1000, ub / 1000, um / 1000, ub / sb, um / sm }'
  done
  # The saves must have written each file's own bytes back, or the
  # comparison is void.
  cmp -s "$work/sjis.txt" "$work/sjis.want" && cmp -s "$work/utf8.txt" "$work/utf8.want" ||
    { echo "a save changed the file" >&2; exit 1; }
  [ -e "$work/utf8.BAK" ] || { echo "the saves did not happen" >&2; exit 1; }
  rm -f "$work"/*.BAK
done
printf 'sizes: Shift-JIS %d bytes, UTF-8 %d bytes (the prose)\n' "$(stat -c %s "$work/sjis.txt")" "$(stat -c %s "$work/utf8.txt")"
