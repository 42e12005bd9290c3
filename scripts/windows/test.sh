#!/usr/bin/env bash
# Builds the Windows program and its installer (scripts/windows/build.sh, with the test suites)
# and runs them under Wine: the Qt Test suites, and the installer's round (installed silently,
# started through its shortcut, read, searched, a poem opened and stepped, ended by "Igen" and
# by the end of the session, and uninstalled without a trace), and what the installer and its
# uninstaller do on an older Windows, over a running reader, an older version and a file in use.
# The first run builds Qt for Windows (see the README).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/deps.sh test
PELMARO_WINDOWS_TESTS=ON bash scripts/windows/build.sh "$@"
(cd build-windows && ctest --output-on-failure --timeout 900)
