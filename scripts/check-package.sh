#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs lumeto_<version>_amd64.deb into a minimal Debian 12 root that has never seen the build
# (made with mmdebstrap from the Debian archive apt reaches) with apt-get, so a missing
# dependency fails loudly, and runs it there: --version, --help, man -w, the desktop entry,
# icons, user unit and uinput fallback paths, and the headless engine under Xvfb for a few
# seconds. Needs root (mmdebstrap's root mode, for the mounts inside the root); removes the root
# when done. Usage: check-package.sh [folder with the .deb] (default build/package).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

version="$(bash scripts/project-version.sh)"
folder="$(realpath "${1:-build/package}")"
deb="$folder/lumeto_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
    echo "check-package.sh: no $deb; build it first with scripts/package.sh" >&2
    exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "check-package.sh: needs root (mmdebstrap mounts /proc and /dev inside the root)" >&2
    exit 1
fi

root="$(mktemp -d /tmp/lumeto-check-root.XXXXXX)"
trap 'rm -rf "$root"' EXIT

start=$SECONDS
# The tools of the checks are the only extras: Xvfb for a display, man-db for man -w.
mmdebstrap --mode=root --variant=apt --include=xvfb,xauth,man-db \
    --customize-hook="copy-in '$deb' /tmp" \
    --customize-hook="copy-in '$PWD/scripts/check-package-inside.sh' /tmp" \
    --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/$(basename "$deb")" \
    --customize-hook="chroot \"\$1\" sh /tmp/check-package-inside.sh $version" \
    bookworm "$root"
echo "check-package.sh: lumeto $version installs and runs in a clean Debian 12 root" \
    "($((SECONDS - start)) s)"
