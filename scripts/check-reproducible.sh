#!/usr/bin/env bash
# Checks that the Debian package and the Windows installer are functions of the commit alone:
# builds each a second time from a clone of HEAD at another path, with other file times, another
# umask, time zone and locale, and one CPU, and compares the two byte for byte. On a difference
# it prints what differs (diffoscope for the packages, each file taken out of the installers)
# and fails. Qt and SQLite for Windows come from the cache as they are (rebuilding Qt twice takes
# too long); the cache folders are checked against their manifests instead, and their
# fingerprints printed, so that two machines can tell whether they built the same ones.
#
#   bash scripts/check-reproducible.sh [--deb FOLDER] [--installer FILE]
#
# --deb names a folder holding the packages of a first build (scripts/package.sh's output), and
# --installer the installer of a first build (build-windows/pelmaro-VERSION-telepito.exe): the
# README's test command hands over the ones its tests built, so that only the second builds are
# made here. Without them, or when the working tree differs from HEAD, the first builds are made
# here too, from a clone of HEAD.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
scripts/deps.sh test

first_deb= first_installer=
while [ $# -gt 0 ]; do
    case $1 in
        --deb) first_deb=$(realpath "$2"); shift 2 ;;
        --installer) first_installer=$(realpath "$2"); shift 2 ;;
        *) echo "check-reproducible.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
# What was not built (the package's test skipped on a machine that has the package) is built here.
compgen -G "$first_deb/*.deb" >/dev/null || first_deb=
[ -f "$first_installer" ] || first_installer=
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "The working tree differs from HEAD: both builds are made here, from HEAD."
    first_deb= first_installer=
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/pelmaro-reproducible.XXXXXX")
trap 'rm -rf "$root"' EXIT
failed=0

# A clone of HEAD, its files dated far in the past (rcc and NSIS would otherwise take the
# checkout's times).
clone() {
    git clone -q --no-hardlinks "$source_dir" "$1"
    find "$1" -path "$1/.git" -prune -o -exec touch -h -d '2001-02-03 04:05:06 UTC' {} +
}
mkdir -p "$root/locale"
localedef -i hu_HU -f UTF-8 "$root/locale/hu_HU.UTF-8" 2>/dev/null ||
    { echo "check-reproducible.sh: cannot make the hu_HU.UTF-8 locale" >&2; exit 1; }
# build NAME COMMAND...: the first builds with every CPU, umask 022 and the machine's time zone
# and locale; the second ones with one CPU each, umask 077, Hungarian, fourteen hours ahead.
build() {
    local name=$1 cpu
    shift
    echo "Building $name"
    case $name in
        deb-second) cpu=0 ;;
        installer-second) cpu=$(($(nproc) - 1)) ;;
    esac
    if [ -n "${cpu:-}" ]; then
        (umask 077 && env LOCPATH="$root/locale" LC_ALL=hu_HU.UTF-8 TZ=Pacific/Kiritimati \
            taskset -c "$cpu" "$@") >"$root/$name.log" 2>&1
    else
        (umask 022 && "$@") >"$root/$name.log" 2>&1
    fi || { echo "The build $name failed:" >&2; tail -40 "$root/$name.log" >&2; return 1; }
}

second=$root/a/somewhat/longer/path/second
clone "$second"
if [ -z "$first_deb" ] || [ -z "$first_installer" ]; then
    clone "$root/first"
fi
if [ -z "$first_deb" ]; then
    build deb-first env PELMARO_DEB_DIR="$root/deb-first" bash "$root/first/scripts/package.sh"
    first_deb=$root/deb-first
fi
if [ -z "$first_installer" ]; then
    build installer-first bash "$root/first/scripts/windows/build.sh"
    first_installer=$(ls "$root"/first/build-windows/pelmaro-*-telepito.exe)
fi
# The two second builds side by side, on a CPU each (the same one on a machine with one).
build deb-second env PELMARO_DEB_DIR="$root/deb-second" bash "$second/scripts/package.sh" &
deb_build=$!
build installer-second bash "$second/scripts/windows/build.sh" || failed=1
wait $deb_build || failed=1
[ $failed -eq 0 ] || exit 1

# The Debian package and its debug symbols.
for deb in "$first_deb"/*.deb; do
    other=$root/deb-second/${deb##*/}
    if [ ! -f "$other" ]; then
        echo "DIFFERS: ${deb##*/} was not made by the second build"; failed=1
    elif cmp -s "$deb" "$other"; then
        echo "same: ${deb##*/} ($(sha256sum <"$deb" | cut -c1-16))"
    else
        echo "DIFFERS: ${deb##*/}"
        diffoscope --no-progress --text - "$deb" "$other" | head -200 || true
        failed=1
    fi
done

# The Windows installer, and the cache folders it was built with.
# The folders the second build used, as its configuration names them (asking the build scripts
# again would bring apt's lists up to date once more for each).
cached() {
    sed -n "s|^$1:[A-Z]*=\(.*\)/$2\$|\1|p" "$second/build-windows/CMakeCache.txt"
}
for entry in "Qt6_DIR lib/cmake/Qt6" "PELMARO_SQLITE_DLL bin/sqlite3.dll"; do
    folder=$(cached $entry)
    if [ -z "$folder" ]; then
        echo "DIFFERS: the second build's configuration names no cache folder by ${entry% *}"
        failed=1
    elif [ ! -f "$folder/.manifest" ]; then
        echo "DIFFERS: $folder has no manifest (built by an older script): remove it to rebuild"
        failed=1
    elif ! (cd "$folder" && sha256sum --quiet --strict -c .manifest) ||
         [ "$(cd "$folder" && find . -type f ! -name .manifest ! -name .complete | wc -l)" != \
           "$(wc -l <"$folder/.manifest")" ]; then
        echo "DIFFERS: $folder is no longer what was built (its files against its manifest)"
        failed=1
    else
        echo "same: ${folder##*/} as built (manifest $(sha256sum <"$folder/.manifest" | cut -c1-16))"
    fi
done
second_installer=$second/build-windows/${first_installer##*/}
if cmp -s "$first_installer" "$second_installer"; then
    echo "same: ${first_installer##*/} ($(sha256sum <"$first_installer" | cut -c1-16))"
else
    echo "DIFFERS: ${first_installer##*/}; its files:"
    for name in first second; do
        installer=$first_installer
        [ $name = second ] && installer=$second_installer
        7z x -y -bd -o"$root/unpacked-$name" "$installer" >/dev/null
    done
    (cd "$root" && diff -rq unpacked-first unpacked-second) || true
    diffoscope --no-progress --text - "$root/unpacked-first" "$root/unpacked-second" |
        head -200 || true
    failed=1
fi

if [ $failed -ne 0 ]; then
    echo "Two builds of the same commit differ (above)." >&2
    exit 1
fi
echo "Both builds of the package and of the installer are identical."
