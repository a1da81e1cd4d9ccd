#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Lumeto's Debian packages (source and binary) from the files of this checkout that git
# knows of (committed, changed or new; ignored files such as build trees stay out) and prints
# the folder they are left in: lumeto_<version>_amd64.deb, the .dsc and source tarball, the
# .changes and .buildinfo. Usage: package.sh [output folder] (default build/package).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

out="$(realpath -m "${1:-build/package}")"
version="$(bash scripts/project-version.sh)"

# The package's version comes from the CMake project version; debian/changelog must agree.
changelog_version="$(dpkg-parsechangelog -S Version)"
if [ "$changelog_version" != "$version" ]; then
    echo "package.sh: debian/changelog is at $changelog_version but CMakeLists.txt says" \
        "$version; add a changelog entry (dch -v $version)" >&2
    exit 1
fi

# A fixed path for the unpacked tree, so ccache finds its earlier compilations.
tree="$out/lumeto-$version"
rm -rf "$tree"
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$tree"
rm -f "$out"/lumeto_"$version"*

if command -v ccache >/dev/null; then
    # debhelper points HOME elsewhere during the build, so name the cache by its real path.
    CCACHE_DIR="$(ccache -k cache_dir)"
    export CCACHE_DIR CCACHE_BASEDIR="$tree" CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

start=$SECONDS
(cd "$tree" && dpkg-buildpackage -us -uc -j"$(nproc)")
echo "Built in $((SECONDS - start)) s:"
ls -1 "$out"/lumeto_"$version"*
echo "Packages are in $out"
