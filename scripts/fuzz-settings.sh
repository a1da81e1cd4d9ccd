#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the settings-file fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it
# over fuzz/corpus/settings, as fuzz-appcast.sh does for the feed.
# Usage: fuzz-settings.sh [seconds=180] [build-dir=<repo>/build-fuzz]
set -euo pipefail
FUZZ_NAME=settings exec bash "$(dirname "${BASH_SOURCE[0]}")/fuzz-appcast.sh" "${1:-180}" "${@:2}"
