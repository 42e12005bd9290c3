# Sourced by the Windows build scripts: Debian source packages through a private apt
# configuration (deb-src entries like the machine's own), leaving the machine's own sources and
# lists untouched.

# Sets apt_dir (to be removed by the caller) and apt_options, with the lists brought up to date.
private_apt()
{
    apt_dir=$(mktemp -d)
    mkdir -p "$apt_dir/lists/partial"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        >"$apt_dir/src.sources"
    apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir"
                 -o "Dir::State::Lists=$apt_dir/lists" -o APT::Sandbox::User=root)
    apt-get "${apt_options[@]}" update -qq
}

# fetch_source PACKAGE DEST: downloads PACKAGE's source (upstream and debian tarballs) into DEST.
fetch_source()
{
    local package=$1 dest=$2 apt_dir apt_options
    private_apt
    mkdir -p "$dest"
    (cd "$dest" && apt-get "${apt_options[@]}" source --download-only -qq "$package")
    rm -rf "$apt_dir"
}

# The version of a Debian source package as apt sees it (without fetching anything).
source_version()
{
    local package=$1 apt_dir apt_options
    private_apt
    apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -V | tail -1
    rm -rf "$apt_dir"
}

# Unpacks a fetched source (orig tarball + debian tarball) into DEST and applies the patches
# listed in debian/patches/series that match the given pattern.
unpack_source()
{
    local download=$1 dest=$2 pattern=$3
    mkdir -p "$dest"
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
