#!/usr/bin/env bash
# The first screen of the generated 20 MB Shift-JIS text in a real 80 x 25
# terminal (tmux), SEKIRA beside vim: the time from starting the program in
# a tmux pane until the pane shows the text's first line, RUNS times each
# with the two taking turns: the best and the median, and their ratios. The
# pane is read with capture-pane in a loop, so both figures carry the same
# few milliseconds of polling.
#   bash bench/first_screen_vs_vim.sh [BUILD_DIR] [RUNS]
# SEKIRA=PATH measures another build of the editor on the same file.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
cmake --build "$build" --target sekira sample_file >/dev/null
for tool in vim tmux; do
  if ! command -v $tool >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get install -y $tool >/dev/null
  fi
done

work=$(mktemp -d /tmp/sekira-first-XXXXXX)
session=sekira-first-$$
socket=$work/tmux
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
file=$work/sample.txt
"$build/bench/sample_file" "$file" >/dev/null
# What the first line looks like on the screen: its first characters in
# UTF-8, up to the first tab.
first=$(head -c 200 "$file" | iconv -f CP932 -t UTF-8 -c | head -1 | cut -f1 | cut -c1-12)
sekira=$(readlink -f "${SEKIRA:-$build/sekira}")

export LANG=C.UTF-8 LC_ALL=C.UTF-8
tmux -S "$socket" -f /dev/null new-session -d -s "$session" -x 80 -y 25 "sleep 1000"
tmux -S "$socket" set-option -t "$session" remain-on-exit on >/dev/null

# Milliseconds from starting "$@" in the pane until the first line shows.
first_screen() {
  local start now
  start=$(date +%s%N)
  tmux -S "$socket" respawn-pane -k -t "$session" -c "$work" "$@"
  for ((k = 0; k < 20000; k++)); do
    if tmux -S "$socket" capture-pane -p -t "$session" | grep -qF -- "$first"; then
      now=$(date +%s%N)
      echo $(((now - start) / 1000000))
      return
    fi
  done
  echo "the first line never showed: $*" >&2
  exit 1
}

# The two programs take turns, so that both meet the same load of the
# machine. vim keeps the text in CP932 (as SEKIRA does) and converts only
# what it sends to the terminal.
: >"$work/s.runs"
: >"$work/v.runs"
for ((i = 0; i < runs; i++)); do
  first_screen "$sekira" -s "$file" >>"$work/s.runs"
  first_screen vim -u NONE -N -i NONE -n --cmd 'set enc=cp932 tenc=utf-8 ffs=dos' "$file" >>"$work/v.runs"
done

# Best and median of a file of times.
summary() {
  sort -n "$1" | awk '{t[NR] = $1} END {print t[1], NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2}'
}
read -r s_best s_median < <(summary "$work/s.runs")
read -r v_best v_median < <(summary "$work/v.runs")
awk -v sb="$s_best" -v sm="$s_median" -v vb="$v_best" -v vm="$v_median" -v runs="$runs" 'BEGIN {
  printf "first screen in tmux 80x25, %d runs each, taking turns\n", runs
  printf "            %8s %10s\n", "best ms", "median ms"
  printf "SEKIRA      %8d %10.1f\n", sb, sm
  printf "vim         %8d %10.1f\n", vb, vm
  printf "SEKIRA/vim  %8.2f %10.2f\n", sb / vb, sm / vm
}'
