#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what Lumeto needs, builds it optimised and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh run
cmake --preset release >/dev/null
cmake --build --preset release
exec ./build/release/src/app/lumeto "$@"
