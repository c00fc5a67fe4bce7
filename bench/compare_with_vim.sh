#!/usr/bin/env bash
# Opens and leaves the generated 20 MB Shift-JIS text with SEKIRA (headless,
# no keys) and with vim, RUNS times each, and prints the best wall time and
# the peak resident memory of each, their ratios, and the peak against the
# line records' own size. vim is only the measuring peer: it is installed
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

# Best wall time in ms and highest peak RSS in KiB of RUNS runs of "$@".
measure() {
  local best="" peak=0 start end ms rss
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>&1 </dev/null || true
    end=$(date +%s%N)
    ms=$(((end - start) / 1000))
    rss=$(tail -1 "$work/time")
    [ -z "$best" ] || [ "$ms" -lt "$best" ] && best=$ms
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  echo "$best $peak"
}

read -r s_us s_kb < <(measure "${SEKIRA:-$build/sekira}" -s --keys="$work/no-keys" "$file")
read -r v_us v_kb < <(measure vim -u NONE -N -i NONE -n -es --cmd 'set enc=cp932' -c "e ++ff=dos $file" -c 'q!')

awk -v s_us="$s_us" -v s_kb="$s_kb" -v v_us="$v_us" -v v_kb="$v_kb" -v n="$records" -v rb="$records_bytes" \
    -v size="$(stat -c %s "$file")" -v runs="$runs" 'BEGIN {
  printf "file: %d bytes, %d line records of %.1f MiB; best of %d runs\n", size, n, rb / 1048576, runs
  printf "open+quit   %8s %10s\n", "wall ms", "peak MiB"
  printf "SEKIRA      %8.1f %10.1f\n", s_us / 1000, s_kb / 1024
  printf "vim         %8.1f %10.1f\n", v_us / 1000, v_kb / 1024
  printf "SEKIRA/vim  %8.2f %10.2f\n", s_us / v_us, s_kb / v_kb
  printf "SEKIRA peak / records: %.3f\n", s_kb * 1024 / rb
}'
