# Sourced by the Windows build scripts, each of which builds one Debian source package for
# Windows, once, into a cache folder. The sources come through a private apt configuration
# (deb-src entries like the machine's own), leaving the machine's own sources and lists
# untouched; its lists are brought up to date once per script.

# cached_build PACKAGE NAME KEY...: sets `work`, a folder removed when the script ends, with the
# private apt configuration in it; `version`, PACKAGE's source version as apt sees it; and
# `prefix`, the cache folder $cache_root/NAME-VERSION-mingw-KEY, where KEY is a hash over the
# package, its version and the other arguments (everything else that shapes the result). Where
# that folder is complete, prints it and ends the script.
cached_build()
{
    local package=$1 name=$2
    shift 2
    work=$(mktemp -d "${TMPDIR:-/tmp}/pelmaro-$name.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/apt/lists/partial"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        >"$work/apt/src.sources"
    apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/apt"
                 -o "Dir::State::Lists=$work/apt/lists" -o APT::Sandbox::User=root)
    apt-get "${apt_options[@]}" update -qq >&2
    version=$(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' |
              sort -V | tail -1)
    local key
    key=$(printf '%s\n' "$package $version" "$@" | sha256sum | cut -c1-16)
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

# unpack_source PACKAGE PATTERN: after cached_build, downloads PACKAGE's source (upstream and
# debian tarballs), unpacks it into $work/src and applies the patches listed in
# debian/patches/series that match PATTERN.
unpack_source()
{
    local package=$1 pattern=$2 download=$work/download dest=$work/src
    mkdir -p "$download" "$dest"
    (cd "$download" && apt-get "${apt_options[@]}" source --download-only -qq "$package") >&2
    tar -xf "$(ls "$download"/*.orig.tar.* | grep -v -- '-www' | head -1)" -C "$dest" \
        --strip-components=1
    tar -xf "$download"/*.debian.tar.* -C "$dest"
    local patch
    if [ -f "$dest/debian/patches/series" ]; then
        grep -v '^#' "$dest/debian/patches/series" | grep -E "$pattern" | while read -r patch; do
            [ -n "$patch" ] && patch -d "$dest" -p1 -s <"$dest/debian/patches/$patch"
        done
    fi
}
