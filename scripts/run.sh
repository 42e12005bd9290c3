#!/usr/bin/env bash
# Installs what is missing, builds the reader into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMARO_TESTS=OFF
cmake --build build --parallel "$(nproc)" --target pelmaro
exec build/pelmaro
