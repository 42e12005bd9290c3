#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing the reader need, and only
# those not already there. Runs apt as root, through sudo when not root.
set -euo pipefail

# `linux-test` is `test` without the Windows program's tools: the Linux suites alone.
mode=${1:-}
linux_only=false
if [ "$mode" = linux-test ]; then
    mode=test
    linux_only=true
fi
set -- "$mode"

packages=(
    # build
    cmake make g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libsqlite3-dev
    # Qt's own texts in Hungarian
    qt6-translations-l10n
)
if [ "${1:-}" = test ]; then
    packages+=(
        # the headless desktop of the end-to-end tests
        xvfb xauth x11-xkb-utils x11-utils xdotool openbox imagemagick dbus at-spi2-core
        python3 python3-pyatspi python3-xlib python3-pytest python3-gi
        # a large text on the clipboard, for the paste into the phrase box
        xclip
        # benchmarks and the sqlite3 shell they are measured against
        libbenchmark-dev sqlite3
        # the screen reader that the keyboard scenario listens to, and its speech server
        orca speech-dispatcher
    )
fi
case "${1:-}" in test|package)
    packages+=(
        # building the Debian package (scripts/package.sh), whose build dependencies always
        # include build-essential
        debhelper dpkg-dev build-essential
    )
esac
if [ "${1:-}" = test ]; then
    packages+=(
        # the checks of the Debian package (tests/package): lintian, the desktop entry's and the
        # software centre page's validators, and what the installed package depends on
        lintian desktop-file-utils appstream qt6-qpa-plugins libxcursor1
    )
fi

if [ "${1:-}" = windows ] || { [ "${1:-}" = test ] && ! $linux_only; }; then
    packages+=(
        # the Windows program: MinGW-w64 (posix threads), Ninja, tclsh for SQLite's sources, the
        # installer maker, and Wine with its Tahoma to run and test it
        g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
        ninja-build tcl nsis wine64 wine fonts-wine
        # the builds' dates, read off the changelogs
        dpkg-dev
    )
fi
if [ "${1:-}" = test ] && ! $linux_only; then
    packages+=(
        # reading the Windows executable's headers and resources in its tests
        python3-pefile
        # the check that two builds are identical: what differs in a package, the files in an
        # installer, a locale to build in, and one CPU to build on
        diffoscope-minimal p7zip-full locales util-linux
        # the Debian 13 root the reader is also built and tested in (scripts/debian13.sh)
        debootstrap
    )
fi
if [ "${1:-}" = windows ]; then
    packages+=(xvfb xauth)
fi
if [ "${1:-}" = pictures ]; then
    # drawing the pictures from their vector sources (scripts/pictures.sh)
    packages=(python3 librsvg2-bin imagemagick)
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
# Another apt (a fresh machine's unattended upgrades at its first boot, say) may hold dpkg's or
# the package lists' lock: waited for, up to a quarter of an hour, not failed on.
apt_get() {
    local deadline=$((SECONDS + 900)) output status
    while :; do
        status=0
        output=$(DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get \
            -o DPkg::Lock::Timeout=60 "$@" 2>&1) || status=$?
        if [ "$status" -eq 0 ] || ! grep -q "Could not get lock\|Unable to lock" <<<"$output" ||
            [ "$SECONDS" -ge "$deadline" ]; then
            [ -z "$output" ] || printf '%s\n' "$output"
            return "$status"
        fi
        echo "Waiting for another apt to finish..." >&2
        sleep 10
    done
}
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
