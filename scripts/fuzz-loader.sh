#!/usr/bin/env bash
# Fuzzes the script loader with libFuzzer for a bounded time (default 60 s).
#   scripts/fuzz-loader.sh [SECONDS]
# Needs clang (Debian's clang package); not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DBRENKO_FUZZ=ON -DBRENKO_TESTS=OFF -DBRENKO_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target fuzz_loader
mkdir -p build-fuzz/corpus
for l in examples/*.lst; do ./build/brenkoc build "$l" -o "build-fuzz/corpus/$(basename "$l" .lst).vkt" 2>/dev/null || true; done
export QT_QPA_PLATFORM=offscreen
./build-fuzz/fuzz_loader -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 build-fuzz/corpus
