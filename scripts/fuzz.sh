#!/usr/bin/env bash
# Fuzzes one part of the runtime with libFuzzer (ASan and UBSan) for a
# bounded time, building it first in build-fuzz/ with clang.
#   scripts/fuzz.sh NAME [SECONDS]
# NAME: loader, substitution, evaluator, textcommand, ini, listing, play,
# element, pathcheck, expand, menu, metafile, specialnames, compiled,
# arguments, windowsearch, ddeframes, multimedia, wave, midifile, macro, vbscript,
# pluginservices.
# Seeds come from tools/fuzz/corpus/NAME/; what the run adds stays in
# build-fuzz/corpus/NAME/, and a crashing input is written to
# build-fuzz/artifacts/NAME/. Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

names="loader substitution evaluator textcommand ini listing play element pathcheck expand menu metafile specialnames compiled arguments windowsearch ddeframes multimedia wave midifile macro vbscript pluginservices"
name="${1:-}"
seconds="${2:-60}"
if [[ " $names " != *" $name "* ]] || ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
    echo "usage: $0 NAME [SECONDS]   (NAME: $names)" >&2
    exit 64
fi

bash scripts/setup.sh fuzz-tools
# Two runs may start at once: one builds while the other waits for it.
mkdir -p build-fuzz
(
    flock 9
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DBRENKO_FUZZ=ON -DBRENKO_TESTS=OFF -DBRENKO_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build-fuzz --target "fuzz_$name" -j "$(nproc)"
) 9>build-fuzz/.build-lock

mkdir -p "build-fuzz/corpus/$name" "build-fuzz/artifacts/$name"
export QT_QPA_PLATFORM=offscreen
# Qt keeps caches for the whole process; they are no leaks of ours.
# ASan keeps the stack of every allocation for good, one copy per distinct
# stack. Qt and the libraries below it keep no frame pointers, so the fast
# unwinder reads stack contents as frames beyond their first caller, and
# nearly every stack is new: 0.4 MB more per input, gigabytes an hour. Two
# frames (malloc or free and its caller) keep that flat; the stack of the
# fault itself stays whole. For the full allocation stacks of an artifact:
#   ASAN_OPTIONS=detect_leaks=0:fast_unwind_on_malloc=0 ./build-fuzz/fuzz_NAME ARTIFACT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:malloc_context_size=2}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# A part may bring a dictionary of its words (tools/fuzz/NAME.dict).
dict=()
if [[ -f "tools/fuzz/$name.dict" ]]; then dict=(-dict="tools/fuzz/$name.dict"); fi
exec "./build-fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=60 \
    ${dict[@]+"${dict[@]}"} -artifact_prefix="build-fuzz/artifacts/$name/" "build-fuzz/corpus/$name" "tools/fuzz/corpus/$name"
