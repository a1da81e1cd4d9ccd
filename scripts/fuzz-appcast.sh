#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the appcast fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it.
# Usage: fuzz-appcast.sh [seconds=60] [build-dir=<repo>/build-fuzz]
# FUZZ_NAME=settings runs the settings-file fuzzer instead (see fuzz-settings.sh).
# The seed corpus fuzz/corpus/<name>/ is copied into a working corpus in the build dir,
# so new inputs the fuzzer finds never land in the repository. Exits non-zero on a crash;
# the crashing input is left in the build dir (crash-*).
set -euo pipefail

name="${FUZZ_NAME:-appcast}"
fuzzer="${name}_fuzz"

seconds="${1:-60}"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${2:-$repo/build-fuzz}"

if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "fuzz: seconds must be a positive whole number, not '$seconds'" >&2
    exit 2
fi

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DLUMETO_BUILD_FUZZERS=ON -DLUMETO_SANITIZE=ON \
    -DLUMETO_LINUX=OFF -DLUMETO_BUILD_TESTS=OFF -DLUMETO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target "$fuzzer"

corpus="$build/$name-corpus"
mkdir -p "$corpus"
cp "$repo"/fuzz/corpus/"$name"/* "$corpus"/

cd "$build"
# -rss_limit_mb guards against runaway memory; -max_len lets inputs grow to real feed sizes.
./fuzz/"$fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=1 "$corpus"
