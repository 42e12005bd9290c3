#!/usr/bin/env bash
# Builds the Windows installer on Debian 12 (as root or a user with sudo): installs what is
# missing, builds Qt and SQLite for MinGW-w64 once into /var/cache/pelmaro (13 to 40 minutes
# on two cores the first time), the image tool for this machine, the program for Windows, and the
# installer build-windows/pelmaro-VERSION-telepito.exe. Settings (-DPELMARO_MAKER_NAME=... and so
# on) go after the command, as when configuring. With PELMARO_WINDOWS_TESTS=ON in the
# environment the test suites are built too, to run under Wine with ctest in build-windows/.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/deps.sh windows
cache=${PELMARO_CACHE:-/var/cache/pelmaro}
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" mkdir -p "$cache"
"${as_root[@]}" chown "$(id -u):$(id -g)" "$cache"
qt=$(scripts/windows/build-qt.sh "$cache" | tail -1)
sqlite=$(scripts/windows/build-sqlite.sh "$cache" | tail -1)
jobs=$(nproc)

# The installer is a function of the commit (and of the cache's pinned inputs): every date the
# build writes (the linker's and strip's time stamps in each .exe and .dll, rcc's file times) is
# that of the newest entry of debian/changelog, as in the Debian package, and NSIS stores no
# file times at all. The date is the same for every commit of a version, so that a folder built
# before for another commit gives the same bytes as a fresh one; a folder built with another
# date is cleaned first, since those tools write it only into what they make anew.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
fi
export SOURCE_DATE_EPOCH
date_stamp=build-windows/source-date-epoch
if [ -f build-windows/build.ninja ] &&
    [ "$(cat "$date_stamp" 2>/dev/null)" != "$SOURCE_DATE_EPOCH" ]; then
    cmake --build build-windows --target clean
fi

# The collection image is made while building, by the image tool built for this machine.
cmake -S . -B build-host -DCMAKE_BUILD_TYPE=Release -DPELMARO_TESTS=OFF >/dev/null
cmake --build build-host --target pelmaro-mkimage --parallel "$jobs"

# A folder configured with another Qt (another cache folder: new sources, options or patches)
# would keep that Qt, whatever toolchain is given now: it is configured afresh.
if [ -f build-windows/CMakeCache.txt ] &&
    ! grep -qxF "Qt6_DIR:PATH=$qt/lib/cmake/Qt6" build-windows/CMakeCache.txt; then
    rm -rf build-windows/CMakeCache.txt build-windows/CMakeFiles
fi
"$qt/bin/qt-cmake" -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPELMARO_TESTS="${PELMARO_WINDOWS_TESTS:-OFF}" \
    -DPELMARO_HOST_MKIMAGE="$PWD/build-host/tools/pelmaro-mkimage" \
    -DSQLite3_INCLUDE_DIR="$sqlite/include" -DSQLite3_LIBRARY="$sqlite/lib/libsqlite3.dll.a" \
    -DPELMARO_SQLITE_DLL="$sqlite/bin/sqlite3.dll" "$@"
cmake --build build-windows --parallel "$jobs"
echo "$SOURCE_DATE_EPOCH" >"$date_stamp"
ls build-windows/pelmaro-*-telepito.exe
