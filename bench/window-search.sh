#!/usr/bin/env bash
# The search for another program's window by title: FENSTERDA on an Xvfb
# desktop of 200 windows, without a window manager and under one (openbox),
# beside xdotool search --name on the same display in the same run. The pattern names the
# window that is found last, so every search looks at every window.
#   brenko    SEARCHES searches in one script (the time between two TICKS)
#   xdotool   RUNS invocations of xdotool search --name (each one search,
#             start-up included)
#   brenko/1  RUNS runs of a script with one search (start-up included)
# Prints searches per second of each and the ratio brenko / xdotool (above 1:
# brenko is faster). Goal: brenko faster than xdotool.
#   bash bench/window-search.sh [RUNS] [SEARCHES]   (default 30 and 2000; after a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-30}"
searches="${2:-2000}"

. bench/xvfb-lib.sh
command -v xdotool >/dev/null || { echo "xdotool is missing (apt-get install xdotool)" >&2; exit 1; }
[ -x build/tests/brenko_window_client ] || { echo "build the tests first (build/tests/brenko_window_client)" >&2; exit 1; }

export DISPLAY="$display" QT_QPA_PLATFORM=xcb BRENKO_PREFIX="$work/prefix" LANG=C.UTF-8
client=""
wm=""
trap 'kill ${client:+"$client"} ${wm:+"$wm"} "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

cat > "$work/many.lst" <<LST
.title Suche
set T0=[TICKS]
loop |Z'I'S'1'E'$searches'
set D=[FENSTERDA Fenster 200]
endloop
set MS=[TICKS]-[T0]|C
msg [MS] [D]
LST
cat > "$work/one.lst" <<'LST'
.title Suche
msg [FENSTERDA Fenster 200]
LST
build/brenkoc build "$work/many.lst" -o "$work/many.vkt" >/dev/null
build/brenkoc build "$work/one.lst" -o "$work/one.vkt" >/dev/null

# 200 windows of a second client, shown once xdotool sees the last one.
start_client() {
    build/tests/brenko_window_client many 200 Fenster > "$work/client" 2>/dev/null &
    client=$!
    for _ in $(seq 200); do grep -q ready "$work/client" 2>/dev/null && break; sleep 0.05; done
    for _ in $(seq 200); do [ -n "$(xdotool search --name '^Fenster 200$' 2>/dev/null)" ] && break; sleep 0.05; done
}

measure_desktop() {   # $1: what the desktop is
    local out text ms found start xd one
    out=$( (build/brenko --batch "$work/many.vkt" 2>/dev/null || true) | grep '"kind":"message"')
    text=$(printf '%s' "$out" | sed 's/.*"text":"\([^"]*\)".*/\1/')
    ms=${text% *}
    found=${text#* }
    [ "$found" = "1" ] || { echo "brenko did not find the window: $out" >&2; exit 1; }
    start=$(date +%s.%N)
    for _ in $(seq "$runs"); do xdotool search --name '^Fenster 200$' >/dev/null; done
    xd=$(echo "$(date +%s.%N) - $start" | bc -l)
    start=$(date +%s.%N)
    for _ in $(seq "$runs"); do build/brenko --batch "$work/one.vkt" >/dev/null 2>&1 || true; done
    one=$(echo "$(date +%s.%N) - $start" | bc -l)
    printf 'desktop: 200 windows, %s\n' "$1"
    awk -v n="$searches" -v ms="$ms" -v runs="$runs" -v xd="$xd" -v one="$one" 'BEGIN {
        b = (ms > 0 ? n / (ms / 1000) : n * 1000); x = runs / xd; o = runs / one
        printf "  %-10s %12s\n", "", "searches/s"
        printf "  %-10s %12.0f   (%d searches in %d ms)\n", "brenko", b, n, ms
        printf "  %-10s %12.1f   (one search per process)\n", "xdotool", x
        printf "  %-10s %12.1f   (one search per process, start-up included)\n", "brenko/1", o
        printf "  ratio brenko / xdotool: %.1f, brenko/1 / xdotool: %.1f (goal > 1)\n", b / x, o / x
    }'
}

start_client
measure_desktop "no window manager"
kill "$client"; wait "$client" 2>/dev/null || true; client=""

if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 100); do
        n=$(xdotool get_num_desktops 2>/dev/null | head -n 1 || true)
        [ "${n:-0}" -gt 0 ] 2>/dev/null && break
        sleep 0.05
    done
    start_client
    measure_desktop "under openbox (EWMH; its frames make the tree deep)"
else
    echo "openbox is missing: no desktop with a window manager measured"
fi
