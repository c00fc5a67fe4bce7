#!/usr/bin/env bash
# The README's sample screens, made by headless runs of the editor, so that
# they are never edited by hand and always show what the editor shows.
# Each screen stands in README.md between the lines
#   <!-- screen NAME: made by scripts/readme_screens.sh -->
#   <!-- end of screen -->
# as an indented block: the 25 rows of the last frame, each indented by four
# blanks, trailing blanks removed.
#
# Usage: bash scripts/readme_screens.sh [--check] [SEKIRA_BINARY]
#   writes the screens into README.md; with --check, changes nothing and
#   exits 1 when README.md differs from what the editor shows today.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
bin=${1:-}
if [ -z "$bin" ]; then
  bin=$here/build/sekira
  [ -x "$bin" ] || bash "$here/scripts/run.sh" --version >/dev/null
fi
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
readme=$here/README.md
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Runs the editor headless in a fresh directory $tmp/NAME holding the files
# made by the caller; the screen is the last frame, as the README shows it.
run_screen() {
  local name=$1 keys=$2
  shift 2
  (cd "$tmp/$name" && printf '%s' "$keys" >keys &&
    env -u COMSPEC HOME="$tmp/$name" SEKIRA="$tmp/$name" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
      "$bin" --keys=keys --screen=frames "$@" </dev/null) || [ $? = 3 ]
  tail -n 25 "$tmp/$name/frames" | sed 's/ *$//; s/^/    /' >"$tmp/$name.screen"
}

# split: two texts in split display, the cursor moved in the first, the
# second made current and the F2 text menu opened over it.
mkdir "$tmp/split"
printf '吾輩は猫である。名前はまだ無い。\r\nどこで生れたかとんと見当がつかぬ。\r\n\tﾊﾝｶｸ ｶﾀｶﾅ も そのまま。\r\n' |
  iconv -f UTF-8 -t CP932 >"$tmp/split/memo.txt"
printf '#include <stdio.h>\r\n\r\nint main(void)\r\n{\r\n\tputs("hello, world");\r\n\treturn 0;\r\n}\r\n' \
  >"$tmp/split/hello.c"
run_screen split '<DOWN><RIGHT><RIGHT><F1>M<F2>' -s memo.txt hello.c

# The README with each marked block replaced by its screen.
awk -v dir="$tmp" '
  /^<!-- screen [a-z-]+: made by scripts\/readme_screens.sh -->$/ {
    print
    name = $3
    sub(/:$/, "", name)
    file = dir "/" name ".screen"
    if ((getline line < file) <= 0) { print "readme_screens: no screen " name > "/dev/stderr"; exit 2 }
    print ""
    print line
    while ((getline line < file) > 0) print line
    print ""
    skipping = 1
    next
  }
  /^<!-- end of screen -->$/ { skipping = 0 }
  !skipping { print }
' "$readme" >"$tmp/README.md"

if [ "$check" = 1 ]; then
  if ! diff -u "$readme" "$tmp/README.md"; then
    echo "README.md's screens differ from what the editor shows: run bash scripts/readme_screens.sh" >&2
    exit 1
  fi
  echo "README.md's screens are what the editor shows"
else
  cp "$tmp/README.md" "$readme"
fi
