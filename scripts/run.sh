#!/usr/bin/env bash
# Installs what is missing, builds the reader into build/ and starts it. The reader keeps its
# working copy in the folder it is started from, so it starts in the caller's folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMARO_TESTS=OFF
cmake --build "$root/build" --parallel "$(nproc)" --target pelmaro
exec "$root/build/pelmaro"
