# Sourced by the Windows build scripts, each of which builds one Debian source package for
# Windows, once, into a cache folder. The sources come through a private apt configuration
# (deb-src entries like the machine's own), leaving the machine's own sources and lists
# untouched; its lists are brought up to date once per script.
#
# A cache folder is a function of its key alone: the source version is pinned, the key holds
# every version of the toolchain besides the script's own settings, the build's dates come from
# the source package's changelog (SOURCE_DATE_EPOCH, which the linker, strip and rcc honour) and
# no path of the temporary build folder reaches what is installed. Each folder ends with a
# manifest of its files' checksums (.manifest), so that two machines can tell whether they built
# the same thing, and a check can tell whether a folder is still what was built.

# The MinGW-w64 toolchain, as it shapes what is built: compilers, binutils, headers and runtime.
toolchain_versions()
{
    dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-x86-64-posix \
        g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
        mingw-w64-common 2>/dev/null
}

# cached_build PACKAGE NAME VERSION KEY...: sets `work`, a folder removed when the script ends,
# with the private apt configuration in it; `version`, the pinned source version VERSION
# (failing when apt does not offer it); and `prefix`, the cache folder
# $cache_root/NAME-VERSION-mingw-KEY, where KEY is a hash over the package, its version, the
# toolchain's versions and the other arguments (everything else that shapes the result). Where
# that folder is complete, prints it and ends the script.
cached_build()
{
    local package=$1 name=$2
    version=$3
    shift 3
    work=$(mktemp -d "${TMPDIR:-/tmp}/pelmaro-$name.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/apt/lists/partial"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        >"$work/apt/src.sources"
    apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/apt"
                 -o "Dir::State::Lists=$work/apt/lists" -o APT::Sandbox::User=root)
    apt-get "${apt_options[@]}" update -qq >&2
    local offered
    offered=$(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p')
    if ! grep -qxF "$version" <<<"$offered"; then
        echo "The build wants $package $version; apt offers: $(echo $offered)." >&2
        echo "Pin the version the machine's sources have in $0 (the cache is built anew)." >&2
        exit 1
    fi
    local key
    key=$(printf '%s\n' "$package $version" "$(toolchain_versions)" "$@" | sha256sum |
          cut -c1-16)
    prefix=$cache_root/$name-$version-mingw-$key
    # One build of a cache folder at a time: a second run waits here, then finds it complete. A
    # run for another folder (other settings or patches) does not wait.
    mkdir -p "$cache_root"
    exec 9>"$cache_root/.${prefix##*/}.lock"
    flock 9
    if [ -f "$prefix/.complete" ]; then
        echo "$prefix"
        exit 0
    fi
}

# unpack_source PACKAGE PATTERN: after cached_build, downloads PACKAGE's source at $version
# (upstream and debian tarballs), unpacks it into $work/src, applies the patches listed in
# debian/patches/series that match PATTERN, and exports SOURCE_DATE_EPOCH, the time of the
# source's newest changelog entry.
unpack_source()
{
    local package=$1 pattern=$2 download=$work/download dest=$work/src
    mkdir -p "$download" "$dest"
    (cd "$download" &&
        apt-get "${apt_options[@]}" source --download-only -qq "$package=$version") >&2
    tar -xf "$(ls "$download"/*.orig.tar.* | grep -v -- '-www' | head -1)" -C "$dest" \
        --strip-components=1
    tar -xf "$download"/*.debian.tar.* -C "$dest"
    local patch
    if [ -f "$dest/debian/patches/series" ]; then
        grep -v '^#' "$dest/debian/patches/series" | grep -E "$pattern" | while read -r patch; do
            [ -n "$patch" ] && patch -d "$dest" -p1 -s <"$dest/debian/patches/$patch"
        done
    fi
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$dest/debian/changelog" -S Timestamp)
    export SOURCE_DATE_EPOCH
}

# complete_cache: after the build, writes the folder's manifest and marks it complete.
complete_cache()
{
    (cd "$prefix" && find . -type f ! -name .manifest ! -name .complete -print0 |
        LC_ALL=C sort -z | xargs -0 sha256sum) >"$prefix/.manifest"
    touch "$prefix/.complete"
}
