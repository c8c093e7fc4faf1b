#!/usr/bin/env bash
# Filling a list box with 100,000 random words, sorted: the runtime's list
# command with S beside wish inserting the same words, sorted with lsort,
# into a listbox, both on one Xvfb display in the same run. The cost of the
# process with an empty list is taken off.
#   bash bench/list-start.sh [RUNS]     (default 3; after scripts/setup.sh run)
# Goal: under 1 s for the sorted fill.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"

. bench/xvfb-lib.sh

python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(42)
words = ["".join(random.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(8)) for _ in range(100000)]
for n, ws in (("0", []), ("1", words)):
    with open(f"{work}/l{n}.lst", "w", encoding="utf-8") as f:
        f.write(".title Liste\nview Liste|G'Main'X'10'Y'20'W'100'H'150'\n")
        f.write("list " + "\u00b6".join(ws) + "|I'l'SX'0'Y'0'W'90'H'140'\n")
        f.write("wait P'0,01'B\nexit C\n")
    with open(f"{work}/l{n}.tcl", "w", encoding="utf-8") as f:
        f.write("wm geometry . 378x567+38+76\nlistbox .l\npack .l -fill both -expand 1\n")
        f.write("set words {" + " ".join(ws) + "}\n")
        f.write(".l insert end {*}[lsort -ascii $words]\nupdate\nafter 10\nupdate\nexit\n")
PY
for n in 0 1; do
    build/brenkoc build "$work/l$n.lst" -o "$work/l$n.vkt" >/dev/null
    measure build/brenko --batch "$work/l$n.vkt" | cut -d' ' -f1 | median > "$work/brenko$n"
    measure wish "$work/l$n.tcl" | cut -d' ' -f1 | median > "$work/wish$n"
done
awk -v b0="$(cat "$work/brenko0")" -v b1="$(cat "$work/brenko1")" -v w0="$(cat "$work/wish0")" -v w1="$(cat "$work/wish1")" 'BEGIN {
    bd = b1 - b0; wd = w1 - w0; if (bd <= 0) bd = 0.001; if (wd <= 0) wd = 0.001
    printf "%-8s %14s %14s %14s\n", "", "empty list s", "100,000 s", "fill s"
    printf "%-8s %14s %14s %14.2f\n", "brenko", b0, b1, bd
    printf "%-8s %14s %14s %14.2f\n", "wish", w0, w1, wd
    printf "ratio brenko/wish (fill time): %.2f (goal: the sorted fill under 1 s)\n", bd / wd
}'
