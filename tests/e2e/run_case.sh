#!/usr/bin/env bash
# Runs one end-to-end case headless and compares what it left behind.
# Usage: run_case.sh SEKIRA_BINARY CASE_DIR   (see README.md)
# With SEKIRA_E2E_UPDATE=1 the case's `screen` is rewritten from the run
# instead of compared; review it before committing.
set -u
bin=$1
case_dir=$(cd "$2" && pwd)
name=$(basename "$case_dir")

tmp=$(mktemp -d "${TMPDIR:-/tmp}/sekira-e2e.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/work" "$tmp/home"
if [ -d "$case_dir/in" ]; then
  cp -a "$case_dir/in/." "$tmp/work/"
fi

args=()
if [ -f "$case_dir/args" ]; then
  read -r -a args < "$case_dir/args" || true
fi

env_words=(HOME="$tmp/home" SEKIRA="$tmp/home" LANG=C.UTF-8 LC_ALL=C.UTF-8)
if [ -f "$case_dir/env" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    [ -n "$line" ] && env_words+=("$line")
  done < "$case_dir/env"
fi

expected_rc=3
if [ -f "$case_dir/rc" ]; then
  expected_rc=$(tr -d ' \n\r' < "$case_dir/rc")
fi

(cd "$tmp/work" && env -u COMSPEC "${env_words[@]}" timeout 30 "$bin" \
    --keys="$case_dir/keys" --screen="$tmp/screen.all" --vram="$tmp/vram.all" "${args[@]}" \
    > "$tmp/stdout" 2> "$tmp/stderr" < /dev/null)
rc=$?

failed=0
fail() {
  echo "e2e $name: $*"
  failed=1
}

if [ "$rc" != "$expected_rc" ]; then
  fail "exit code $rc, expected $expected_rc"
  [ -s "$tmp/stdout" ] && { echo "--- standard output:"; cat "$tmp/stdout"; }
  [ -s "$tmp/stderr" ] && { echo "--- standard error:"; cat "$tmp/stderr"; }
fi

# The last text frame: the file holds one frame of 25 lines per dump, or
# of as many as --rows gives.
rows=25
for a in "${args[@]}"; do
  case "$a" in --rows=*) rows=${a#--rows=} ;; esac
done
touch "$tmp/screen.all"
tail -n "$rows" "$tmp/screen.all" > "$tmp/screen"
if [ "${SEKIRA_E2E_UPDATE:-0}" = 1 ]; then
  cp "$tmp/screen" "$case_dir/screen"
  echo "e2e $name: screen written to $case_dir/screen"
elif [ -f "$case_dir/screen" ]; then
  if [ ! -s "$tmp/screen.all" ]; then
    fail "no screen frame was written (the editor ended before its keys ran out; put <DUMP> where the screen is to be seen)"
  elif ! cmp -s "$case_dir/screen" "$tmp/screen"; then
    fail "screen differs"
    diff -u "$case_dir/screen" "$tmp/screen" | sed -e "1s|.*|--- expected screen|" -e "2s|.*|+++ actual screen|"
  fi
fi

# The text rows whose first cell is drawn reversed (the default text
# attribute 0xC1 plus 4) in the last binary frame (6000 bytes at 25 rows:
# the 2000 cells, then the 2000 attribute bytes).
if [ -f "$case_dir/reversed" ]; then
  touch "$tmp/vram.all"
  size=$(stat -c %s "$tmp/vram.all")
  actual_rows=""
  if [ "$size" -ge $((rows * 240)) ]; then
    attrs=$(tail -c $((rows * 80)) "$tmp/vram.all" | od -An -v -tu1 -w80 | awk '{print $1}')
    row=0
    for a in $attrs; do
      [ "$a" -eq 197 ] && actual_rows="$actual_rows$row "
      row=$((row + 1))
    done
  fi
  expected_rows=$(tr -s ' \n' ' ' < "$case_dir/reversed" | sed 's/^ //')
  [ "${expected_rows% }" = "${actual_rows% }" ] || fail "reversed rows '${actual_rows% }', expected '${expected_rows% }'"
fi

if [ -f "$case_dir/stdout" ] && ! cmp -s "$case_dir/stdout" "$tmp/stdout"; then
  fail "standard output differs"
  diff -u "$case_dir/stdout" "$tmp/stdout"
fi

if [ -f "$case_dir/stderr" ] && ! cmp -s "$case_dir/stderr" "$tmp/stderr"; then
  fail "standard error differs"
  diff -u "$case_dir/stderr" "$tmp/stderr"
fi

if [ -d "$case_dir/out" ]; then
  while IFS= read -r -d '' expected; do
    rel=${expected#"$case_dir/out/"}
    actual="$tmp/work/$rel"
    if [ ! -f "$actual" ]; then
      fail "file $rel missing"
    elif ! cmp -s "$expected" "$actual"; then
      fail "file $rel differs"
      diff -u "$expected" "$actual" | head -100
      cmp "$expected" "$actual"
    fi
  done < <(find "$case_dir/out" -type f -print0 | sort -z)
fi

if [ -f "$case_dir/absent" ]; then
  while IFS= read -r rel || [ -n "$rel" ]; do
    [ -n "$rel" ] && [ -e "$tmp/work/$rel" ] && fail "file $rel should not exist"
  done < "$case_dir/absent"
fi

exit $failed
