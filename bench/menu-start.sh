#!/usr/bin/env bash
# Menus beside wish (Tk), in the same run:
#   1. a menu bar of 1,000 items (10 menus of 100) built by the runtime's menu
#      command and by wish, both on one Xvfb display; the cost of a process
#      with the window alone is taken off, so the figures are the time of the
#      1,000 items in each;
#   2. a popup menu of 1,000 entries built, shown and closed: brenko_bench's
#      Show1000EntryPopup (Qt, offscreen) beside wish posting and unposting a
#      1,000-entry menu on the Xvfb display (Tcl's time, median of RUNS).
#   bash bench/menu-start.sh [RUNS]     (default 5; after scripts/setup.sh run)
# Goals: 1,000 menu items under 0.5 s; a 1,000-entry popup under 100 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"

. bench/xvfb-lib.sh
[ -x build/bench/brenko_bench ] || { echo "build the benchmarks first (build/bench/brenko_bench)" >&2; exit 1; }

for n in 0 1000; do
    {
        echo ".title Menüs"
        echo "view Menüs|G'Main'X'10'Y'20'W'200'H'150'"
        for ((i = 0; i < n; i++)); do echo "menu Menü $((i / 100))|Eintrag $i|i$i|"; done
        echo "wait P'0,01'B"
        echo "exit C"
    } > "$work/m$n.lst"
    build/brenkoc build "$work/m$n.lst" -o "$work/m$n.vkt" >/dev/null
    cat > "$work/m$n.tcl" <<TCL
wm title . Menüs
wm geometry . 756x567+38+76
if {$n > 0} {
    menu .mb
    . configure -menu .mb
    for {set m 0} {\$m < 10} {incr m} {
        menu .mb.m\$m -tearoff 0
        .mb add cascade -label "Menü \$m" -menu .mb.m\$m
    }
}
for {set i 0} {\$i < $n} {incr i} {
    .mb.m[expr {\$i / 100}] add command -label "Eintrag \$i" -command {}
}
update
after 10
update
exit
TCL
    measure build/brenko --batch "$work/m$n.vkt" | cut -d' ' -f1 | median > "$work/brenko$n"
    measure wish "$work/m$n.tcl" | cut -d' ' -f1 | median > "$work/wish$n"
done

cat > "$work/popup.tcl" <<'TCL'
wm geometry . 200x100+10+10
update
set runs [lindex $argv 0]
set times {}
for {set r 0} {$r < $runs} {incr r} {
    set t [lindex [time {
        menu .p -tearoff 0
        for {set i 0} {$i < 1000} {incr i} {
            .p add checkbutton -label "Eintrag $i"
        }
        tk_popup .p 20 20
        update
        .p unpost
        destroy .p
        update
    }] 0]
    lappend times [expr {$t / 1000.0}]
}
puts [lindex [lsort -real $times] [expr {$runs / 2}]]
exit
TCL
wish_popup=$(env DISPLAY="$display" wish "$work/popup.tcl" "$runs" 2>/dev/null | tail -n 1)
brenko_popup=$(LANG=de_DE.UTF-8 build/bench/brenko_bench --benchmark_filter='^Show1000EntryPopup' \
    --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '/_median/ {print $3; exit}')

b0=$(cat "$work/brenko0"); b1=$(cat "$work/brenko1000"); w0=$(cat "$work/wish0"); w1=$(cat "$work/wish1000")
awk -v b0="$b0" -v b1="$b1" -v w0="$w0" -v w1="$w1" -v bp="$brenko_popup" -v wp="$wish_popup" 'BEGIN {
    bd = b1 - b0; wd = w1 - w0; if (bd <= 0) bd = 0.001; if (wd <= 0) wd = 0.001
    printf "%-8s %12s %12s %16s %18s\n", "", "0 items s", "1000 s", "1000 items ms", "1000-entry popup ms"
    printf "%-8s %12s %12s %16.0f %18.1f\n", "brenko", b0, b1, bd * 1000, bp
    printf "%-8s %12s %12s %16.0f %18.1f\n", "wish", w0, w1, wd * 1000, wp
    printf "ratio brenko/wish: menu items %.2f, popup %.2f (goals: items under 500 ms, popup under 100 ms)\n", bd / wd, (wp > 0 ? bp / wp : 0)
}'
