#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every dependency, builds Lumeto twice (plain, and under AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in both builds, then builds the Debian package
# and checks it with lintian (docs/packaging.md).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh test

bash scripts/check-format.sh

for preset in dev asan; do
    echo "== $preset build =="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done

echo "== Debian package =="
bash scripts/package.sh
bash scripts/lint-package.sh
