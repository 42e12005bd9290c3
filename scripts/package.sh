#!/usr/bin/env bash
# Builds the reader's Debian package with debhelper, into build-deb/ (or $PELMARO_DEB_DIR):
#
#   bash scripts/package.sh [-DPELMARO_MAKER_NAME=VALUE ...]
#
# The package's version is the project's CMake version; its maintainer and homepage are the
# maker's name, e-mail address and first web address (PELMARO_MAKER_NAME, _EMAIL, _WEB1), from
# the -D settings given here or the defaults in cmake/MakerSettings.cmake, and its copyright file
# names the maker as the holder. Every -D setting also goes into the build of the program. The
# source is copied first, so that the build leaves nothing in the working tree.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
out=$(realpath -m "${PELMARO_DEB_DIR:-$source_dir/build-deb}")
scripts/deps.sh package

settings=("$@")
for setting in "${settings[@]}"; do
    [[ $setting =~ ^-DPELMARO_[A-Z0-9_]+(:[A-Z]+)?= ]] ||
        { echo "package.sh: not a -DPELMARO_NAME=VALUE setting: $setting" >&2; exit 2; }
done

version=$(sed -n 's/^project(pelmaro VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package.sh: no project(pelmaro VERSION ...) in CMakeLists.txt" >&2; exit 1; }

# The settings as CMake sees them, defaults included (configuring also rejects bad ones early).
mkdir -p "$out"
probe=$out/settings-probe
rm -rf "$probe"
cmake -S . -B "$probe" -DPELMARO_TESTS=OFF "${settings[@]}" >"$out/settings-probe.log" ||
    { cat "$out/settings-probe.log" >&2; exit 1; }
setting() {
    cmake -N -LA "$probe" | sed -n "s/^$1:[A-Z]*=//p"
}
maker_name=$(setting PELMARO_MAKER_NAME)
maker_email=$(setting PELMARO_MAKER_EMAIL)
homepage=$(setting PELMARO_MAKER_WEB1)
rm -rf "$probe" "$out/settings-probe.log"

# A copy of the tracked and new (not ignored) files, or of everything but the build folders
# outside git: debhelper works inside its source tree.
stage=$out/pelmaro-$version
rm -rf "$stage"
mkdir -p "$stage"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
        tar --null -T - -cf -
else
    tar --exclude='./build*' --exclude=./Pelmaro.db -cf - .
fi | tar -xf - -C "$stage"

# The maker's settings into the package's control data, its copyright file (the copyright
# holder and the contact) and the program's build.
maintainer="$maker_name <$maker_email>"
literal() {  # a value as it stands, for the right-hand side of sed's s|...|...|
    printf '%s' "$1" | sed -e 's/[\\|&]/\\&/g'
}
sed -i -e "s|^Maintainer: .*|Maintainer: $(literal "$maintainer")|" \
       -e "s|^Homepage: .*|Homepage: $(literal "$homepage")|" "$stage/debian/control"
sed -i -e "s|^Upstream-Contact: .*|Upstream-Contact: $(literal "$maintainer")|" \
       -e "s|^Source: .*|Source: $(literal "$homepage")|" \
       -e "s|^Copyright: \([0-9-]*\) .*|Copyright: \1 $(literal "$maker_name")|" \
       "$stage/debian/copyright"
for setting in "${settings[@]}"; do
    name=${setting#-D}
    name=${name%%=*}
    name=${name%%:*}
    printf 'set(%s [==[%s]==] CACHE STRING "")\n' "$name" "${setting#*=}"
done >>"$stage/debian/settings.cmake"

# The newest changelog entry must carry the CMake version; a newer CMake version than the
# changelog knows gets an entry of its own in the copy.
changelog=$stage/debian/changelog
if [ "$(dpkg-parsechangelog -l "$changelog" -S Version)" != "$version" ]; then
    echo "package.sh: debian/changelog has no entry for $version yet; the package gets one"
    # Dated by what it is built from, never by the build's own time, so that one commit gives
    # one package: SOURCE_DATE_EPOCH when given, else the commit's time, else the newest entry's.
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        when=$SOURCE_DATE_EPOCH
    elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        when=$(git log -1 --format=%ct)
    else
        when=$(dpkg-parsechangelog -l "$changelog" -S Timestamp)
    fi
    {
        printf 'pelmaro (%s) unstable; urgency=medium\n\n' "$version"
        printf '  * Version %s.\n\n -- %s  %s\n\n' "$version" "$maintainer" \
            "$(LC_ALL=C date -u -R -d "@$when")"
        cat "$changelog"
    } >"$changelog.new"
    mv "$changelog.new" "$changelog"
else
    sed -i "0,/^ -- .*  /s|^ -- .*  | -- $(literal "$maintainer")  |" "$changelog"
fi

# Every file of the copy dated by the changelog, as dpkg dates the package: dpkg clamps only
# times later than that, and a file installed as it stands (the icons, the desktop entry) would
# otherwise carry its checkout's time into the package.
find "$stage" -exec touch -h -d "@$(dpkg-parsechangelog -l "$changelog" -S Timestamp)" {} +

(cd "$stage" && DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck" dpkg-buildpackage -b -us -uc)
rm -rf "$stage"
arch=$(dpkg --print-architecture)
echo "Built $out/pelmaro_${version}_${arch}.deb"
