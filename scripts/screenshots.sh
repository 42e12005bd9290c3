#!/usr/bin/env bash
# Takes the README's pictures of the reader into docs/screenshots/: installs what is missing,
# builds the Linux program (build/) and the Windows program (build-windows/, through
# scripts/windows/build.sh, whose first run on a machine builds Qt for Windows), and runs each
# on a private headless desktop (scripts/screenshots.py). Run it whenever the windows change,
# and commit the pictures.
#   usage: scripts/screenshots.sh [linux|windows]     (both when not given)
set -euo pipefail
cd "$(dirname "$0")/.."
systems=${1:-linux windows}
scripts/deps.sh test
arguments=()
if [[ $systems == *linux* ]]; then
    cmake -S . -B build >/dev/null
    cmake --build build --target pelmaro --parallel "$(nproc)"
    arguments+=(--linux build/pelmaro)
fi
if [[ $systems == *windows* ]]; then
    # A build folder made with the test suites keeps them.
    tests=$(sed -n 's/^PELMARO_TESTS:BOOL=//p' build-windows/CMakeCache.txt 2>/dev/null || true)
    PELMARO_WINDOWS_TESTS=${tests:-OFF} bash scripts/windows/build.sh
    arguments+=(--windows build-windows/deploy)
fi
/usr/bin/python3 scripts/screenshots.py docs/screenshots "${arguments[@]}"
ls -l docs/screenshots
