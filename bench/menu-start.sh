#!/usr/bin/env bash
# Menus beside wish (Tk), in the same run, on one Xvfb display, each timed
# inside its process (median of RUNS):
#   1. a menu bar of 1,000 items (10 menus of 100) on a shown window:
#      brenko_bench's Create1000MenuItems (the menu command 1,000 times) beside
#      wish adding the same entries and updating the window (Tcl's time);
#   2. a popup menu of 1,000 entries built, shown and closed: brenko_bench's
#      Show1000EntryPopup beside wish posting and unposting such a menu.
#   bash bench/menu-start.sh [RUNS]     (default 5; after scripts/setup.sh run)
# Goals: 1,000 menu items under 0.5 s; a 1,000-entry popup under 100 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"

. bench/xvfb-lib.sh
[ -x build/bench/brenko_bench ] || { echo "build the benchmarks first (build/bench/brenko_bench)" >&2; exit 1; }

cat > "$work/items.tcl" <<'TCL'
wm title . Menüs
wm geometry . 756x567+38+76
update
after 50
set t [lindex [time {
    menu .mb
    . configure -menu .mb
    for {set m 0} {$m < 10} {incr m} {
        menu .mb.m$m -tearoff 0
        .mb add cascade -label "Menü $m" -menu .mb.m$m
    }
    for {set i 0} {$i < 1000} {incr i} {
        .mb.m[expr {$i / 100}] add command -label "Eintrag $i" -command {}
    }
    update
}] 0]
puts [expr {$t / 1000.0}]
exit
TCL
wish_items=$(for _ in $(seq "$runs"); do env DISPLAY="$display" wish "$work/items.tcl" 2>/dev/null | tail -n 1; done | median)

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
# brenko_bench's median real time in ms of one benchmark on the Xvfb display.
bench() {
    env DISPLAY="$display" QT_QPA_PLATFORM=xcb LANG=de_DE.UTF-8 build/bench/brenko_bench --benchmark_filter="^$1/" \
        --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
        awk -F, '/_median/ {print $3; exit}'
}
brenko_items=$(bench Create1000MenuItems)
brenko_popup=$(bench Show1000EntryPopup)

awk -v bi="$brenko_items" -v wi="$wish_items" -v bp="$brenko_popup" -v wp="$wish_popup" 'BEGIN {
    printf "%-8s %16s %20s\n", "", "1000 items ms", "1000-entry popup ms"
    printf "%-8s %16.1f %20.1f\n", "brenko", bi, bp
    printf "%-8s %16.1f %20.1f\n", "wish", wi, wp
    printf "ratio brenko/wish: menu items %.2f, popup %.2f (goals: items under 500 ms, popup under 100 ms)\n",
        (wi > 0 ? bi / wi : 0), (wp > 0 ? bp / wp : 0)
}'
