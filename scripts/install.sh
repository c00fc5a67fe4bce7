#!/usr/bin/env bash
# Builds the editor when needed and installs it with its manual page:
# PREFIX/bin/sekira and PREFIX/share/man/man1/sekira.1.
# Usage: bash scripts/install.sh [PREFIX]   (default /usr/local; DESTDIR is
# honoured, for packagers)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
prefix=${1:-/usr/local}
if [ ! -x "$here/build/sekira" ] || [ -n "$(find "$here/src" "$here/man" "$here/CMakeLists.txt" -newer "$here/build/sekira" -print -quit)" ]; then
  bash "$here/scripts/deps.sh" >&2
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$here/build" -j "$(nproc 2>/dev/null || echo 2)" --target sekira >/dev/null
fi
cmake --install "$here/build" --prefix "$prefix"
