#!/usr/bin/env bash
# Sound: start-up and peak RSS of a script without media with and without
# the media module present (it must not be loaded: the figures stay the
# same); the peak RSS of a script playing a 2 s wave beside paplay playing
# the same file, both into a private PulseAudio daemon's null sink; from
# the sound command to the first samples the output takes (goal < 50 ms)
# and from a MIDI note-on to FluidSynth's output (goal < 10 ms).
#   bash bench/sound.sh [RUNS]      (default 5; after scripts/setup.sh run)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
[ -x build/brenko ] && [ -x build/brenkoc ] || { echo "build first: bash scripts/setup.sh run" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 1; }

work="$(mktemp -d)"
pa=""
cleanup() { [ -n "$pa" ] && kill "$pa" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

measure() {   # prints "seconds kilobytes" per run
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%e %M' -o "$work/t" env QT_QPA_PLATFORM=offscreen LANG=de_DE.UTF-8 \
            BRENKO_PREFIX="$work/prefix" "$@" >/dev/null 2>&1 || true
        tail -n 1 "$work/t"
    done
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
row() { printf '%-28s %8s %12s\n' "$1" "$(cut -d' ' -f1 "$2" | median)" "$(cut -d' ' -f2 "$2" | median)"; }
# The ratio of the medians of two measurements: wall time and RSS.
ratio() {
    local a b
    a="$(cut -d' ' -f1 "$2" | median) $(cut -d' ' -f2 "$2" | median)"
    b="$(cut -d' ' -f1 "$3" | median) $(cut -d' ' -f2 "$3" | median)"
    echo "$a $b" | awk -v label="$1" '{ printf "%-28s %8.2f %12.2f\n", label, ($3 > 0 ? $1 / $3 : 0), ($4 > 0 ? $2 / $4 : 0) }'
}

printf '.title Ohne\nexit C\n' > "$work/plain.lst"
build/brenkoc build "$work/plain.lst" -o "$work/plain.vkt" >/dev/null
python3 - "$work/ton.wav" <<'PY'
import math, struct, sys
rate = 44100; n = rate * 2
d = b''.join(struct.pack('<hh', v, v) for v in (int(8000 * math.sin(2 * math.pi * 440 * i / rate)) for i in range(n)))
open(sys.argv[1], 'wb').write(b'RIFF' + struct.pack('<I', 36 + len(d)) + b'WAVEfmt ' +
    struct.pack('<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16) + b'data' + struct.pack('<I', len(d)) + d)
PY
printf '.title Ton\nsound Z:%s|FW\nexit C\n' "$(echo "$work/ton.wav" | tr / '\\\\')" > "$work/tone.lst"
build/brenkoc build "$work/tone.lst" -o "$work/tone.vkt" >/dev/null

measure build/brenko --batch "$work/plain.vkt" > "$work/with"
BRENKO_MEDIA_MODULE= measure build/brenko --batch "$work/plain.vkt" > "$work/without"
printf '%-28s %8s %12s\n' "" "wall s" "peak RSS KB"
row "no media, module present" "$work/with"
row "no media, no module" "$work/without"
ratio "  ratio present/none" "$work/with" "$work/without"

if command -v pulseaudio >/dev/null && command -v paplay >/dev/null; then
    export XDG_RUNTIME_DIR="$work/run" HOME="$work"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 -L "module-null-sink sink_name=bench" \
        -L module-native-protocol-unix >/dev/null 2>&1 &
    pa=$!
    for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl set-default-sink bench 2>/dev/null || true
    sleep 1   # a player right after the daemon's start is served late
    measure build/brenko --batch "$work/tone.vkt" > "$work/tone"
    measure paplay "$work/ton.wav" > "$work/paplay"
    row "2 s wave, waited" "$work/tone"
    row "paplay, same file" "$work/paplay"
    ratio "  ratio brenko/paplay" "$work/tone" "$work/paplay"
    echo
    if [ -x build/bench/brenko_bench ] && [ -f build/libbrenko_mediaplay.so ]; then
        BRENKO_MEDIA_MODULE="$PWD/build/libbrenko_mediaplay.so" QT_QPA_PLATFORM=offscreen \
            build/bench/brenko_bench --benchmark_filter='ToneToFirstSample' 2>/dev/null |
            grep -E 'ToneToFirstSample|Benchmark' || true
    fi
else
    echo "pulseaudio or paplay missing: the playing figures are left out"
fi
if [ -x build/bench/brenko_bench ]; then
    QT_QPA_PLATFORM=offscreen build/bench/brenko_bench --benchmark_filter='Midi' 2>/dev/null |
        grep -E 'Midi' || true
fi
