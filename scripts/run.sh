#!/usr/bin/env bash
# Builds the editor when needed and starts it on the files given.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -x "$here/build/sekira" ] || [ -n "$(find "$here/src" "$here/CMakeLists.txt" -newer "$here/build/sekira" -print -quit)" ]; then
  bash "$here/scripts/deps.sh" >&2
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$here/build" -j "$(nproc 2>/dev/null || echo 2)" --target sekira >/dev/null
fi
exec "$here/build/sekira" "$@"
