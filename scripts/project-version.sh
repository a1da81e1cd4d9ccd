#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints Lumeto's version, which lives in one place: the project() call of CMakeLists.txt.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
version="$(sed -n 's/^project(Lumeto VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)"
if [ -z "$version" ]; then
    echo "project-version.sh: no 'project(Lumeto VERSION x.y.z ...)' in CMakeLists.txt" >&2
    exit 1
fi
echo "$version"
