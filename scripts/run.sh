#!/usr/bin/env bash
# Builds the editor when needed and starts it on the files given.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -x "$here/build/sekira" ] || [ -n "$(find "$here/src" "$here/CMakeLists.txt" -newer "$here/build/sekira" -print -quit)" ]; then
  # The first build takes a while: its progress goes to standard error, so
  # that the terminal is not left blank meanwhile.
  echo "sekira: building the editor in $here/build ..." >&2
  bash "$here/scripts/deps.sh" >&2
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  cmake --build "$here/build" -j "$(nproc 2>/dev/null || echo 2)" --target sekira >&2
  echo "sekira: built." >&2
fi
exec "$here/build/sekira" "$@"
