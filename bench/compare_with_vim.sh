#!/usr/bin/env bash
# Opens and leaves the generated 20 MB Shift-JIS text with SEKIRA (headless,
# no keys) and with vim, RUNS times each, the two taking turns, and prints
# the best and the median wall time and the peak resident memory of each,
# their ratios, and the peak against the line records' own size. vim is only the measuring peer: it is installed
# here when it is missing.
#   bash bench/compare_with_vim.sh [BUILD_DIR] [RUNS]
# SEKIRA=PATH measures another build of the editor (an older one, say) on
# the same file.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
cmake --build "$build" --target sekira sample_file >/dev/null
if ! command -v vim >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get install -y vim >/dev/null
fi
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d /tmp/sekira-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
file=$work/sample.txt
read -r records records_bytes < <("$build/bench/sample_file" "$file")
: >"$work/no-keys"

# One run of "$@": its wall time in microseconds and its peak RSS in KiB.
run_once() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>&1 </dev/null || true
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) $(tail -1 "$work/time")"
}

# The two programs take turns, so that both meet the same load of the
# machine; each run's figures go to a file of its own.
sekira=${SEKIRA:-$build/sekira}
: >"$work/s.runs"
: >"$work/v.runs"
for ((i = 0; i < runs; i++)); do
  run_once "$sekira" -s --keys="$work/no-keys" "$file" >>"$work/s.runs"
  run_once vim -u NONE -N -i NONE -n -es --cmd 'set enc=cp932' -c "e ++ff=dos $file" -c 'q!' >>"$work/v.runs"
done

# Best and median wall time (us) and highest peak (KiB) of a file of runs.
summary() {
  sort -n "$1" | awk '{t[NR] = $1; if ($2 > peak) peak = $2}
    END {m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; print t[1], m, peak}'
}
read -r s_best s_median s_kb < <(summary "$work/s.runs")
read -r v_best v_median v_kb < <(summary "$work/v.runs")

awk -v sb="$s_best" -v sm="$s_median" -v s_kb="$s_kb" -v vb="$v_best" -v vm="$v_median" -v v_kb="$v_kb" \
    -v n="$records" -v rb="$records_bytes" -v size="$(stat -c %s "$file")" -v runs="$runs" 'BEGIN {
  printf "file: %d bytes, %d line records of %.1f MiB; %d runs each, taking turns\n", size, n, rb / 1048576, runs
  printf "open+quit   %8s %10s %10s\n", "best ms", "median ms", "peak MiB"
  printf "SEKIRA      %8.1f %10.1f %10.1f\n", sb / 1000, sm / 1000, s_kb / 1024
  printf "vim         %8.1f %10.1f %10.1f\n", vb / 1000, vm / 1000, v_kb / 1024
  printf "SEKIRA/vim  %8.2f %10.2f %10.2f\n", sb / vb, sm / vm, s_kb / v_kb
  printf "SEKIRA peak / records: %.3f\n", s_kb * 1024 / rb
}'
