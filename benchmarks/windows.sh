#!/usr/bin/env bash
# Start-up of the Windows program beside the minimal Qt program built with the same cross-built
# Qt, under one Wine: installs what is missing, builds both (scripts/windows/build.sh with the
# benchmarks on), puts them side by side into a copy of the deployed folder, build-windows/bench/,
# and runs benchmarks/windows.py, which prints the table (also build-windows/bench-results/
# table.md, raw numbers in samples.json). A few minutes; PAIRS=n sets the starts of each (24).
# Settings for the build go after the command, as with scripts/windows/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
bash scripts/windows/build.sh -DPELMARO_BENCHMARKS=ON "$@"

folder=build-windows/bench
rm -rf "$folder"
cp -a build-windows/deploy "$folder"
# Stripped, as the deployed program is.
x86_64-w64-mingw32-strip --strip-unneeded -o "$folder/pelmaro-minimal.exe" \
    build-windows/pelmaro-minimal.exe
exec /usr/bin/python3 benchmarks/windows.py --folder "$folder" --pairs "${PAIRS:-24}" \
    --out build-windows/bench-results
