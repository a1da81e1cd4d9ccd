#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the packages scripts/package.sh built: lintian on the source and binary packages (no
# error, no warning that debian/*.lintian-overrides does not explain), the package's version
# against `lumeto --version` of the program inside it, and that its maintainer scripts start no
# unit and leave udev alone.
# Usage: lint-package.sh [folder] (default build/package).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

version="$(bash scripts/project-version.sh)"
folder="$(realpath "${1:-build/package}")"
changes="$folder/lumeto_${version}_$(dpkg --print-architecture).changes"
deb="$folder/lumeto_${version}_$(dpkg --print-architecture).deb"

echo "== lintian"
lintian --fail-on error,warning --display-info --info "$changes"

echo "== version"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
package_version="$(dpkg-deb -f "$deb" Version)"
program_version="$("$tree/usr/bin/lumeto" --version)"
if [ "$program_version" != "lumeto $package_version" ]; then
    echo "lint-package.sh: the package is $package_version, the program says" \
        "'$program_version'" >&2
    exit 1
fi
echo "$program_version"

echo "== maintainer scripts start nothing and leave udev alone"
# debhelper's user-unit snippet only re-creates links a user had before an upgrade
# (was-enabled); the clean-root check shows that a fresh install enables nothing.
dpkg-deb -e "$deb" "$tree/DEBIAN"
if grep -lE 'deb-systemd-invoke|udevadm|systemctl|--user enable .lumeto.service. *$' \
    "$tree"/DEBIAN/post* "$tree"/DEBIAN/pre* 2>/dev/null; then
    echo "lint-package.sh: a maintainer script above starts a unit or touches udev" >&2
    exit 1
fi
echo "none"
