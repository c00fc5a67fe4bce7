#!/usr/bin/env bash
# The manual page renders without a warning from groff, and man -l shows
# every section a reader looks for.
# Usage: man_test.sh PAGE VERSION
set -euo pipefail
page=$1
version=$2
command -v groff >/dev/null || { echo "groff is not installed"; exit 77; }
# The page is UTF-8 (the menu items stand as the editor shows them): groff
# reads it through preconv (-k), as man does.
warnings=$(groff -k -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "FAIL: groff warns:" >&2
  echo "$warnings" >&2
  exit 1
fi
if command -v man >/dev/null; then
  shown=$(MANPAGER=cat MANWIDTH=80 man -l --warnings "$page" 2>&1)
else
  shown=$(groff -k -man -Tutf8 "$page" 2>&1)
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
  grep -q "^$section\$" <<<"$(sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' <<<"$shown")" || {
    echo "FAIL: no section $section in:" >&2
    echo "$shown" >&2
    exit 1
  }
done
grep -q "sekira $version" <<<"$shown" || { echo "FAIL: the page does not show version $version" >&2; exit 1; }
grep -q "warning" <<<"$shown" && { echo "FAIL: man warns:" >&2; echo "$shown" >&2; exit 1; }
echo "the manual page renders"
