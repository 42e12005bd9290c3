#!/usr/bin/env bash
# Builds the Windows program and its installer (scripts/windows/build.sh, with the test suites)
# and runs the installer's round under Wine: installed silently, started through its shortcut,
# read, searched, a poem opened and stepped, ended by "Igen" and by the end of the session, and
# uninstalled without a trace. The first run builds Qt for Windows (see the README).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/deps.sh test
PELMARO_WINDOWS_TESTS=ON bash scripts/windows/build.sh "$@"
(cd build-windows && ctest -R wine-installer --output-on-failure --timeout 900)
