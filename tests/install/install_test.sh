#!/usr/bin/env bash
# Installs the build into a temporary prefix, and once more under DESTDIR
# as a packager does, and uses what was installed: the version, the manual
# page, and a text typed and saved by the installed program.
# Usage: install_test.sh BUILD_DIR "sekira VERSION"
set -euo pipefail
build=$1
want_version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/log" || { cat "$tmp/log" >&2; fail "cmake --install"; }
bin=$tmp/prefix/bin/sekira
[ -x "$bin" ] || fail "no $bin"
[ -f "$tmp/prefix/share/man/man1/sekira.1" ] || fail "no share/man/man1/sekira.1"
got=$("$bin" --version)
[ "$got" = "$want_version" ] || fail "--version gave '$got', not '$want_version'"
grep -q '^\.TH SEKIRA 1 .*"'"$want_version"'"' "$tmp/prefix/share/man/man1/sekira.1" ||
  fail "the manual page does not name $want_version"

# The installed program edits and saves, away from the build tree.
mkdir "$tmp/work"
cd "$tmp/work"
printf 'abc\r\n' >memo.txt
printf 'x<F2>SY' >keys
rc=0
HOME=$tmp/work SEKIRA=$tmp/work "$bin" --keys=keys -s memo.txt </dev/null || rc=$?
[ "$rc" = 3 ] || fail "the headless run ended with $rc, not 3"
[ "$(od -An -c memo.txt | tr -s ' ')" = "$(printf 'xabc\r\n' | od -An -c | tr -s ' ')" ] || fail "memo.txt not saved"
[ -f memo.BAK ] || fail "no backup"

DESTDIR=$tmp/stage cmake --install "$build" --prefix /usr/local >"$tmp/log" || { cat "$tmp/log" >&2; fail "DESTDIR install"; }
[ -x "$tmp/stage/usr/local/bin/sekira" ] || fail "DESTDIR: no usr/local/bin/sekira"
[ -f "$tmp/stage/usr/local/share/man/man1/sekira.1" ] || fail "DESTDIR: no usr/local/share/man/man1/sekira.1"
echo "installed and ran $want_version"
