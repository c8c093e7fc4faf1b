#!/usr/bin/env bash
# Start-up to the first window shown, and the memory of a process with one
# window: the runtime beside wish (Tk), both on one Xvfb display in the same
# run. Prints the median wall time and peak RSS of each and their ratios.
#   bash bench/window-start.sh [RUNS]      (default 7; after scripts/setup.sh run)
# Goals: the runtime's peak RSS at most 2 x wish's; its start-up is reported
# beside wish's, not judged.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"

. bench/xvfb-lib.sh

# One window shown, its messages handled for 10 ms, then the end.
cat > "$work/one.lst" <<'LST'
.title Start
view Erstes|G'Main'X'10'Y'20'W'100'H'50'1
wait P'0,01'B
exit C
LST
build/brenkoc build "$work/one.lst" -o "$work/one.vkt" >/dev/null
cat > "$work/one.tcl" <<'TCL'
wm title . Erstes
wm geometry . 378x189+38+76
update
after 10
update
exit
TCL

measure build/brenko --batch "$work/one.vkt" > "$work/brenko"
measure wish "$work/one.tcl" > "$work/wish"
bs=$(cut -d' ' -f1 "$work/brenko" | median); bm=$(cut -d' ' -f2 "$work/brenko" | median)
ws=$(cut -d' ' -f1 "$work/wish" | median); wm=$(cut -d' ' -f2 "$work/wish" | median)
printf '%-8s %10s %12s\n' "" "wall s" "peak RSS KB"
printf '%-8s %10s %12s\n' brenko "$bs" "$bm" wish "$ws" "$wm"
awk -v bs="$bs" -v ws="$ws" -v bm="$bm" -v wm="$wm" \
    'BEGIN {printf "ratio brenko/wish: start %.2f, RSS %.2f (goal RSS <= 2.00)\n", (ws > 0 ? bs / ws : 0), bm / wm}'
