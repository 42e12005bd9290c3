#!/usr/bin/env bash
# Builds the reader and runs its fast test suites (all but the end-to-end and package ones) on
# Debian 13 and its Qt 6.8, from any Debian machine: in a Debian 13 root made with debootstrap
# and kept in the cache folder (/var/cache/pelmaro, PELMARO_CACHE names another), so that a
# fault only Qt 6.8 shows is caught on Debian 12 too. The tree is copied into the root's /root, a
# folder that only root may enter (where a root user's clone lies on Debian). Needs root, or a
# user with sudo: debootstrap, chroot and the mounts it needs are root's.
#   usage: scripts/debian13.sh
set -euo pipefail
cd "$(dirname "$0")/.."
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
cache=${PELMARO_CACHE:-/var/cache/pelmaro}
root=$cache/debian13-root

# The Debian mirror this machine's own apt uses.
mirror() {
    local uri
    uri=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' \
        /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -1)
    [ -n "$uri" ] || uri=$(sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\).*/\2/p' \
        /etc/apt/sources.list 2>/dev/null | grep -v security | head -1)
    [ -n "$uri" ] || { echo "No Debian mirror in this machine's apt sources" >&2; exit 1; }
    echo "$uri"
}

if [ ! -f "$root/etc/pelmaro-root" ]; then
    echo "Making the Debian 13 root in $root (a few minutes, once)"
    "${as_root[@]}" rm -rf "$root.new"
    "${as_root[@]}" debootstrap --variant=minbase trixie "$root.new" "$(mirror)"
    echo "Debian 13 root of the reader's tests" | "${as_root[@]}" tee "$root.new/etc/pelmaro-root" >/dev/null
    "${as_root[@]}" rm -rf "$root"
    "${as_root[@]}" mv "$root.new" "$root"
fi

# The system's own folders inside the root for the run, and out again however it ends.
mounted=()
unmount() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        "${as_root[@]}" umount -R -l "${mounted[$i]}" 2>/dev/null || true
    done
}
trap unmount EXIT
for folder in proc sys dev; do
    if ! mountpoint -q "$root/$folder"; then
        "${as_root[@]}" mount --rbind "/$folder" "$root/$folder"
        "${as_root[@]}" mount --make-rslave "$root/$folder"
        mounted+=("$root/$folder")
    fi
done
"${as_root[@]}" cp /etc/resolv.conf "$root/etc/resolv.conf"

# This tree as it is, committed or not (but what git ignores); the build folder beside it is
# kept from run to run.
source=$root/root/pelmaro
"${as_root[@]}" rm -rf "$source"
"${as_root[@]}" mkdir -p "$source"
"${as_root[@]}" chmod 0700 "$root/root"
git ls-files -z --cached --others --exclude-standard |
    tar --null -T - -cf - | "${as_root[@]}" tar -xf - -C "$source"

"${as_root[@]}" chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 bash -c '
        set -euo pipefail
        cd /root/pelmaro
        bash scripts/deps.sh linux-test
        cmake -S . -B ../pelmaro-build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMARO_TESTS=ON \
            >/dev/null
        cmake --build ../pelmaro-build --parallel "$(nproc)"
        cd ../pelmaro-build
        echo "Qt $(qtpaths6 --qt-version 2>/dev/null || echo "?") on Debian $(cat /etc/debian_version)"
        ctest --output-on-failure --timeout 600 -LE "e2e|package"'
