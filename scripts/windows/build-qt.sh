#!/usr/bin/env bash
# Builds Qt (qtbase: Core, Gui, Widgets, Test and the Windows platform plugin) for 64-bit
# Windows with MinGW-w64 from Debian's qt6-base source package, once, into a cache outside the
# checkout. The cache folder is named by a key over everything that shapes the result: the
# source version, the configure line, the patches applied, the compiler and the host Qt. A
# second run with the same key does nothing. Prints the installed Qt's folder on its last line.
#   usage: build-qt.sh [CACHE_ROOT]     (default /var/cache/pelmaro)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/sources.sh"
cache_root=${1:-/var/cache/pelmaro}

# Only what the program and its tests use. Tablet support needs wintab.h, which Debian's DFSG
# source leaves out; DirectWrite's font database needs Direct2D, left out with OpenGL; the
# plugin then uses the GDI font database, Qt's default on Windows anyway.
configure_options=(
    -release -shared -nomake tests -nomake examples
    -no-opengl -no-feature-vulkan -no-direct2d -no-feature-directwrite -no-feature-tabletevent
    -no-dbus -no-icu -no-zstd -no-freetype -no-fontconfig -no-libjpeg -no-gif
    -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent
    -no-feature-xml -no-feature-testlib_selfcover
    -qt-zlib -qt-pcre -qt-libpng -qt-harfbuzz -qt-doubleconversion
)
# Debian's security fixes; its other patches are about Debian's own packaging.
debian_patches='^cve-'
# Our own changes, applied after Debian's; each file says what it changes and why.
own_patches=("$here"/patches/qt6-base-*.patch)
# The source, pinned: Debian 12's.
qt_version=6.4.2+dfsg-10
# What the temporary build folder is called inside the libraries: Qt writes a source file's
# path into a few of its warnings (__FILE__), which would otherwise carry the folder's random name.
prefix_map=qt6-base

host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev)
cached_build qt6-base qt "$qt_version" "${configure_options[*]}" "$debian_patches" \
    "host $host_qt" "$(cat "$here/toolchain-mingw64.cmake")" "$(cat "${own_patches[@]}")" \
    "file-prefix-map $prefix_map" "SOURCE_DATE_EPOCH from debian/changelog"

echo "Building Qt $version for Windows into $prefix (13 to 40 minutes on two cores)" >&2
unpack_source qt6-base "$debian_patches"
for patch in "${own_patches[@]}"; do
    patch -d "$work/src" -p1 -s <"$patch"
done

rm -rf "$prefix"
mkdir -p "$prefix"
# Qt's own toolchain file chain-loads this one at the path given here, so it lives in the cache.
cp "$here/toolchain-mingw64.cmake" "$prefix/toolchain-mingw64.cmake"
mkdir -p "$work/build"
cd "$work/build"
nice -n 10 "$work/src/configure" -prefix "$prefix" -xplatform win32-g++ -qt-host-path /usr \
    "${configure_options[@]}" -- -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain-mingw64.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "-DCMAKE_C_FLAGS=-ffile-prefix-map=$work=$prefix_map" \
    "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$work=$prefix_map" >&2
nice -n 10 cmake --build . --parallel "$(nproc)" >&2
cmake --install . >&2
complete_cache
echo "$prefix"
