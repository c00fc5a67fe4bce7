#!/usr/bin/env bash
# Replace-all of "foo" by "barbaz" and saving, as a whole program, in
# SEKIRA (headless) and in vim, on the same generated 20 MB Shift-JIS text
# (100 000 matches, 1 000 traps of a kanji whose second byte is 'f' before
# "oo"): wall time and peak memory of each run, and whether both wrote the
# same file with every trap left alone.
#
# Usage: bash bench/replace_vs_vim.sh [BUILD_DIR] [RUNS]
# vim and GNU time are installed with apt-get when missing; they are peers
# for the measurement, not dependencies of the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}

need() {
  command -v "$1" >/dev/null 2>&1 && return
  echo "installing $2 for the comparison" >&2
  if [ "$(id -u)" = 0 ]; then apt-get install -y "$2" >/dev/null; else sudo apt-get install -y "$2" >/dev/null; fi
}
need vim vim
[ -x /usr/bin/time ] || need /usr/bin/time time

if [ ! -x "$build/sekira" ] || [ ! -x "$build/bench/write_search_text" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target sekira write_search_text >/dev/null
fi
sekira=$(cd "$build" && pwd)/sekira

tmp=$(mktemp -d "${TMPDIR:-/tmp}/sekira-vs-vim.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
"$build/bench/write_search_text" "$tmp/text.txt"
printf '<F3>Rfoo<CR>barbaz<CR><ESC><F2>SY<F5>E' > "$tmp/keys"

# Prints "wall_seconds cpu_seconds peak_kilobytes" of one run of the command.
measure() {
  /usr/bin/time -f '%e %U %S %M' -o "$tmp/time" "$@" >/dev/null 2>"$tmp/stderr" || {
    echo "failed: $*" >&2
    cat "$tmp/stderr" >&2
    exit 1
  }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$tmp/time"
}

# Minimum and median of a column of numbers.
summary() {
  sort -n | awk '{ v[NR] = $1 } END { printf "min %.2f  median %.2f", v[1], v[int((NR + 1) / 2)] }'
}

report() {
  local name=$1 out=$2
  local barbaz traps
  barbaz=$(grep -o barbaz "$out" | wc -l)
  traps=$(LC_ALL=C grep -o -a -P '[\x89-\x8C]foo' "$out" | wc -l)
  echo "$name: $barbaz replacements, $traps traps left, $(stat -c %s "$out") bytes"
}

printf '%-8s %8s %8s %10s\n' editor wall_s cpu_s peak_MB
: > "$tmp/sekira.runs"
: > "$tmp/vim.runs"
for run in $(seq "$runs"); do
  mkdir -p "$tmp/sekira"
  cp "$tmp/text.txt" "$tmp/sekira/a.txt"
  read -r wall cpu kb < <(cd "$tmp/sekira" && measure "$sekira" --keys="$tmp/keys" -s a.txt)
  printf '%-8s %8s %8s %10.1f\n' sekira "$wall" "$cpu" "$(echo "$kb / 1024" | bc -l)"
  echo "$wall $cpu $kb" >> "$tmp/sekira.runs"

  rm -f "$tmp/vim.txt"
  read -r wall cpu kb < <(measure vim -u NONE -N -i NONE -n -es --cmd 'set enc=cp932' \
    -c "e ++ff=dos $tmp/text.txt" -c '%s/foo/barbaz/g' -c "w! $tmp/vim.txt" -c 'q!')
  printf '%-8s %8s %8s %10.1f\n' vim "$wall" "$cpu" "$(echo "$kb / 1024" | bc -l)"
  echo "$wall $cpu $kb" >> "$tmp/vim.runs"
done
for editor in sekira vim; do
  echo "$editor: wall $(cut -d' ' -f1 "$tmp/$editor.runs" | summary) s;" \
    "cpu $(cut -d' ' -f2 "$tmp/$editor.runs" | summary) s;" \
    "peak $(awk '{ print $3 / 1024 }' "$tmp/$editor.runs" | summary) MB"
done

report sekira "$tmp/sekira/a.txt"
report vim "$tmp/vim.txt"
if cmp -s "$tmp/sekira/a.txt" "$tmp/vim.txt"; then
  echo "the two files are the same"
else
  echo "the two files differ:"
  cmp "$tmp/sekira/a.txt" "$tmp/vim.txt" || true
fi
