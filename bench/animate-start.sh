#!/usr/bin/env bash
# 200 buttons moving at once for 3 seconds (20 ticks a second) beside wish
# moving 200 canvas items every 50 ms, both on one Xvfb display in the same
# run. Each side's CPU time for the 60 ticks, less that of the same process
# standing still for 3 seconds, gives the cost of one tick.
#   bash bench/animate-start.sh [RUNS]     (default 7; after scripts/setup.sh run)
# Goal: at most 2 x wish's CPU time per tick.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"

. bench/xvfb-lib.sh

cpu() {   # prints the median CPU ms (user + system) of the runs
    usage "$@" | cut -d' ' -f1 | median
}

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
for n, move in (("0", False), ("1", True)):
    with open(f"{work}/a{n}.lst", "w", encoding="utf-8") as f:
        f.write(".title Bewegung\nview Bewegung|G'A'X'0'Y'0'W'250'H'200'\n")
        for i in range(200):
            f.write(f"element K|I'b{i}'X'{i % 20 * 11}'Y'{i // 20 * 15}'W'10'H'5'\n")
            if move:
                f.write(f"set Anzeige.Element.Animation b{i}={240 - i % 20 * 11},{190 - i // 20 * 15},1\n")
        f.write("wait P'3'B\nexit C\n")
    with open(f"{work}/a{n}.tcl", "w", encoding="utf-8") as f:
        f.write("wm geometry . 945x756+0+0\ncanvas .c -width 945 -height 756\npack .c\n")
        f.write("for {set i 0} {$i < 200} {incr i} {\n"
                "  set x [expr {$i % 20 * 41}]; set y [expr {$i / 20 * 57}]\n"
                "  .c create rectangle $x $y [expr {$x + 38}] [expr {$y + 19}] -fill grey -tags b\n"
                "  .c create text [expr {$x + 19}] [expr {$y + 9}] -text K -tags b\n}\n")
        if move:
            f.write("proc tick {} { .c move b 1 1; after 50 tick }\nafter 50 tick\n")
        f.write("after 3000 exit\n")
PY
for n in 0 1; do
    build/brenkoc build "$work/a$n.lst" -o "$work/a$n.vkt" >/dev/null
    cpu build/brenko --batch "$work/a$n.vkt" > "$work/brenko$n"
    cpu wish "$work/a$n.tcl" > "$work/wish$n"
done
awk -v b0="$(cat "$work/brenko0")" -v b1="$(cat "$work/brenko1")" -v w0="$(cat "$work/wish0")" -v w1="$(cat "$work/wish1")" 'BEGIN {
    bd = b1 - b0; wd = w1 - w0; if (bd <= 0) bd = 0.001; if (wd <= 0) wd = 0.001
    printf "%-8s %16s %16s %16s\n", "", "still, CPU ms", "moving, CPU ms", "ms per tick"
    printf "%-8s %16s %16s %16.3f\n", "brenko", b0, b1, bd / 60
    printf "%-8s %16s %16s %16.3f\n", "wish", w0, w1, wd / 60
    printf "ratio brenko/wish (per tick): %.2f (goal <= 2.00)\n", bd / wd
}'
