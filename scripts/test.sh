#!/usr/bin/env bash
# Installs what is missing, builds the reader and its tests, and runs every test: once in a
# normal build (build/) and once built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-sanitize/). Then the fast suites on Debian 13's Qt 6.8 (scripts/debian13.sh), and the
# same as above for the Windows program, built here and run under Wine
# (scripts/windows/test.sh). Last, the Debian package and the Windows installer are each built
# once more elsewhere and compared with the ones the tests built (scripts/check-reproducible.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMARO_TESTS=ON
cmake --build build --parallel "$jobs"
(cd build && ctest --output-on-failure --timeout 600)

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DPELMARO_TESTS=ON -DPELMARO_SANITIZE=ON
cmake --build build-sanitize --parallel "$jobs"
suppressions=$PWD/tests/lsan.supp
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$suppressions:print_suppressions=0 \
    ctest --output-on-failure --timeout 900)

# The same fast suites on Debian 13 and its Qt 6.8, in a Debian 13 root kept in the cache.
bash scripts/debian13.sh

bash scripts/windows/test.sh

version=$(sed -n 's/^project(pelmaro VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
bash scripts/check-reproducible.sh --deb build/tests/package/deb \
    --installer "build-windows/pelmaro-$version-telepito.exe"
