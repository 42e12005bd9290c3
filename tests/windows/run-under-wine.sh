#!/usr/bin/env bash
# Runs one Windows test program of the cross build under Wine, on a headless X server of its
# own: the build's Wine prefix (made on first use), Qt's and SQLite's DLLs on the path, quiet
# logs, no offers to install Mono or Gecko.
#   usage: run-under-wine.sh PREFIX 'FOLDER|FOLDER...' PROGRAM [ARGUMENT...]
set -uo pipefail
prefix=$1 path=${2//|/;}
shift 2
export WINEPREFIX=$prefix WINEPATH=$path WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Real windows on the headless server: Qt for Windows has no offscreen platform.
export QT_QPA_PLATFORM=windows
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine64

# One test at a time in the prefix, and the prefix made once.
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/system.reg" ]; then
    xvfb-run -a "$wine" wineboot -i >/dev/null 2>&1
    wineserver -w
    # Wine's own Tahoma (fonts-wine), where Wine looks for a Windows font.
    cp /usr/share/wine/fonts/tahoma*.ttf "$prefix/drive_c/windows/Fonts/"
fi
# Qt Test's report goes to a file: Wine gives a program without a terminal no output of its own.
report=$(mktemp)
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$wine" "$@" -o "Z:$report,txt"
status=$?
cat "$report"
rm -f "$report"
wineserver -k 2>/dev/null
exit $status
