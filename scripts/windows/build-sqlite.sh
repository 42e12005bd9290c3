#!/usr/bin/env bash
# Builds SQLite for 64-bit Windows with MinGW-w64 from Debian's sqlite3 source package, with
# Debian's fixes and compile-time options, once, into a cache outside the checkout: sqlite3.dll,
# its import library and sqlite3.h. A second run with the same key does nothing. Prints the
# installed folder on its last line.
#   usage: build-sqlite.sh [CACHE_ROOT]     (default /var/cache/pelmaro)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/sources.sh"
cache_root=${1:-/var/cache/pelmaro}

# Debian's changes to what the library does (its default page size and its fixes); the rest of
# its patches are about Debian's own build.
debian_patches='^(31-|41-|42-|000[0-9]-)'
# As debian/rules builds the library, less what only a Unix build means.
cflags=(-O2 -fno-strict-aliasing -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA
        -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1
        -DSQLITE_SOUNDEX=1 -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1
        -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ALLOW_ROWID_IN_VIEW
        -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_ENABLE_JSON1
        -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_THREADSAFE=1 -DSQLITE_USE_URI=1
        -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_MAX_VARIABLE_NUMBER=250000
        "-DSQLITE_API=__declspec(dllexport)")
compiler=x86_64-w64-mingw32-gcc-posix
# The source, pinned: Debian 12's.
sqlite_version=3.40.1-2+deb12u2

cached_build sqlite3 sqlite "$sqlite_version" "$debian_patches" "${cflags[*]}" \
    "output named relatively" "SOURCE_DATE_EPOCH from debian/changelog"

echo "Building SQLite $version for Windows into $prefix" >&2
unpack_source sqlite3 "$debian_patches"

# The amalgamation is generated on this machine (with tclsh), then compiled for Windows.
mkdir -p "$work/host"
(cd "$work/host" && "$work/src/configure" --disable-tcl >/dev/null && make -s sqlite3.c) >&2
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib" "$prefix/bin"
# Linked under a name without a folder: the linker takes the DLL's image base from the output's
# name as given, which would otherwise make it depend on where the cache is.
mkdir -p "$work/dll"
(cd "$work/dll" && nice -n 10 "$compiler" "${cflags[@]}" -shared ../host/sqlite3.c \
    -o sqlite3.dll -Wl,--out-implib,libsqlite3.dll.a) >&2
x86_64-w64-mingw32-strip "$work/dll/sqlite3.dll"
cp "$work/dll/sqlite3.dll" "$prefix/bin/"
cp "$work/dll/libsqlite3.dll.a" "$prefix/lib/"
cp "$work/host/sqlite3.h" "$work/host/sqlite3ext.h" "$prefix/include/" 2>/dev/null ||
    cp "$work/host/sqlite3.h" "$prefix/include/"
complete_cache
echo "$prefix"
