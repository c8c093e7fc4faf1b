#!/usr/bin/env bash
# Creating and placing 1,000 buttons on one shown window: the runtime's
# element command beside wish (Tk) doing the same, both on one Xvfb display
# in the same run. The cost of a process with the window alone is taken off,
# so the figures are buttons per second of each.
#   bash bench/element-start.sh [RUNS]     (default 5; after scripts/setup.sh run)
# Goal: at least 2,000 buttons per second.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"

. bench/xvfb-lib.sh

for n in 0 1000; do
    cat > "$work/b$n.lst" <<LST
.title Knöpfe
view Knöpfe|G'Main'X'10'Y'20'W'200'H'150'
loop |Z'I'S'1'E'$n'
element Knopf [I]|I'b[I]'X'5'Y'5'W'20'H'7'
endloop
wait P'0,01'B
exit C
LST
    build/brenkoc build "$work/b$n.lst" -o "$work/b$n.vkt" >/dev/null
    cat > "$work/b$n.tcl" <<TCL
wm title . Knöpfe
wm geometry . 756x567+38+76
for {set i 1} {\$i <= $n} {incr i} {
    button .b\$i -text "Knopf \$i"
    place .b\$i -x 19 -y 19 -width 76 -height 26
}
update
after 10
update
exit
TCL
    measure build/brenko --batch "$work/b$n.vkt" | cut -d' ' -f1 | median > "$work/brenko$n"
    measure wish "$work/b$n.tcl" | cut -d' ' -f1 | median > "$work/wish$n"
done
b0=$(cat "$work/brenko0"); b1=$(cat "$work/brenko1000"); w0=$(cat "$work/wish0"); w1=$(cat "$work/wish1000")
awk -v b0="$b0" -v b1="$b1" -v w0="$w0" -v w1="$w1" 'BEGIN {
    bd = b1 - b0; wd = w1 - w0; if (bd <= 0) bd = 0.001; if (wd <= 0) wd = 0.001
    printf "%-8s %12s %12s %14s\n", "", "0 buttons s", "1000 s", "buttons per s"
    printf "%-8s %12s %12s %14.0f\n", "brenko", b0, b1, 1000 / bd
    printf "%-8s %12s %12s %14.0f\n", "wish", w0, w1, 1000 / wd
    printf "ratio brenko/wish (buttons per second): %.2f (goal: at least 2,000 per second)\n", wd / bd
}'
