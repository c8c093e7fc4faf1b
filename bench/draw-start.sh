#!/usr/bin/env bash
# 10,000 filled boxes on a 200 x 150 mm window: the runtime's drawing command,
# one line per box, beside wish creating the same rectangles on a canvas,
# both on one Xvfb display in the same run. The cost of the process that
# draws nothing is taken off.
#   bash bench/draw-start.sh [RUNS]     (default 3; after scripts/setup.sh run)
# Goal: at least 20,000 lines per second.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"

. bench/xvfb-lib.sh

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
for n, count in (("0", 0), ("1", 10000)):
    boxes = [(i % 24 * 8, i // 24 % 24 * 6, i * 2654435761 % 16777216) for i in range(count)]
    with open(f"{work}/d{n}.lst", "w", encoding="utf-8") as f:
        f.write(".title Zeichnen\nview Zeichnen|G'Main'X'10'Y'20'W'200'H'150'\n")
        for x, y, c in boxes:
            f.write(f"draw X'{x}'Y'{y}'W'8'H'6'C'${c}'FR\n")
        f.write("wait P'0,01'B\nexit C\n")
    px = 96 / 25.4
    with open(f"{work}/d{n}.tcl", "w", encoding="utf-8") as f:
        f.write("wm geometry . 756x567+38+76\ncanvas .c -width 756 -height 567 -highlightthickness 0\npack .c\n")
        for x, y, c in boxes:
            rgb = f"#{c & 255:02x}{c >> 8 & 255:02x}{c >> 16 & 255:02x}"
            f.write(f".c create rectangle {round(x*px)} {round(y*px)} {round((x+8)*px)} {round((y+6)*px)} -fill {rgb} -outline {rgb}\n")
        f.write("update\nafter 10\nupdate\nexit\n")
PY
for n in 0 1; do
    build/brenkoc build "$work/d$n.lst" -o "$work/d$n.vkt" >/dev/null
    measure build/brenko --batch "$work/d$n.vkt" | cut -d' ' -f1 | median > "$work/brenko$n"
    measure wish "$work/d$n.tcl" | cut -d' ' -f1 | median > "$work/wish$n"
done
awk -v b0="$(cat "$work/brenko0")" -v b1="$(cat "$work/brenko1")" -v w0="$(cat "$work/wish0")" -v w1="$(cat "$work/wish1")" 'BEGIN {
    bd = b1 - b0; wd = w1 - w0; if (bd <= 0) bd = 0.001; if (wd <= 0) wd = 0.001
    printf "%-8s %14s %14s %14s %14s\n", "", "nothing s", "10,000 s", "drawing s", "lines/s"
    printf "%-8s %14s %14s %14.2f %14.0f\n", "brenko", b0, b1, bd, 10000 / bd
    printf "%-8s %14s %14s %14.2f %14.0f\n", "wish", w0, w1, wd, 10000 / wd
    printf "ratio brenko/wish (drawing time): %.2f (goal: at least 20,000 lines/s)\n", bd / wd
}'
