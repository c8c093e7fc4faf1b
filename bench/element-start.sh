#!/usr/bin/env bash
# Creating and placing buttons on one shown window, all at the same place
# (each new one over all the others): the runtime's element command beside
# wish (Tk) doing the same, both on one Xvfb display in the same run, for
# 1,000 to 20,000 buttons. The cost of a process with the window alone is
# taken off, so the figures are the time per button of each; a time per
# button that stays flat as the count grows is linear creation. The windows
# lie clear of the mouse pointer (Xvfb puts it at the screen's centre): with
# the pointer over a window, Qt looks for the widget under it at every
# element shown, a walk over all elements of the window and a round trip to
# the X server, which this benchmark does not measure.
#   bash bench/element-start.sh [RUNS] [COUNTS]
#        (RUNS default 3; COUNTS default "1000 2500 5000 10000 20000";
#         after scripts/setup.sh run)
# Goals: at least 2,000 buttons per second at 1,000; the time per button at
# 20,000 at most twice that at 2,500.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
counts="${2:-1000 2500 5000 10000 20000}"

. bench/xvfb-lib.sh

for n in 0 $counts; do
    cat > "$work/b$n.lst" <<LST
.title Knöpfe
view Knöpfe|G'Main'X'10'Y'20'W'120'H'80'
loop |Z'I'S'1'E'$n'
element Knopf [I]|I'b[I]'X'5'Y'5'W'20'H'7'
endloop
wait P'0,01'B
exit C
LST
    build/brenkoc build "$work/b$n.lst" -o "$work/b$n.vkt" >/dev/null
    cat > "$work/b$n.tcl" <<TCL
wm title . Knöpfe
wm geometry . 454x302+38+76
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

printf '%8s %10s %10s %14s %14s %8s\n' buttons "brenko s" "wish s" "brenko us/btn" "wish us/btn" ratio
b0=$(cat "$work/brenko0"); w0=$(cat "$work/wish0")
for n in $counts; do
    awk -v n="$n" -v b0="$b0" -v w0="$w0" -v b="$(cat "$work/brenko$n")" -v w="$(cat "$work/wish$n")" 'BEGIN {
        bd = b - b0; wd = w - w0; if (bd <= 0) bd = 0.001; if (wd <= 0) wd = 0.001
        printf "%8d %10.2f %10.2f %14.1f %14.1f %8.2f\n", n, b, w, bd / n * 1e6, wd / n * 1e6, bd / wd
    }'
done
echo "ratio: brenko's time per button over wish's (goals: at least 2,000 buttons per second at 1,000;"
echo "the time per button at 20,000 at most twice that at 2,500)"
