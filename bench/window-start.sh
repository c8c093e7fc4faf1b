#!/usr/bin/env bash
# Start-up to the first window shown, and the memory of a process with one
# window: the runtime beside wish (Tk) and beside a bare Qt Widgets program
# that shows one window (built here against the system's Qt), all on one
# Xvfb display in the same run. Prints the median wall time and peak RSS of
# each and their ratios.
#   bash bench/window-start.sh [RUNS]      (default 7; after scripts/setup.sh run)
# Goal: the runtime's peak RSS at most 1.1 x the bare Qt program's (wish's
# is out of reach for any Qt program); start-up is reported, not judged.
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

# The same window from a bare Qt Widgets program.
cat > "$work/one.cpp" <<'CPP'
#include <QApplication>
#include <QTimer>
#include <QWidget>
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("Erstes"));
    w.setGeometry(38, 76, 378, 189);
    w.show();
    QTimer::singleShot(10, &app, &QCoreApplication::quit);
    return app.exec();
}
CPP
${CXX:-c++} -O2 -fPIC "$work/one.cpp" -o "$work/qt-one" $(pkg-config --cflags --libs Qt6Widgets)

measure build/brenko --batch "$work/one.vkt" > "$work/brenko"
measure wish "$work/one.tcl" > "$work/wish"
measure "$work/qt-one" > "$work/qt"
bs=$(cut -d' ' -f1 "$work/brenko" | median); bm=$(cut -d' ' -f2 "$work/brenko" | median)
ws=$(cut -d' ' -f1 "$work/wish" | median); wm=$(cut -d' ' -f2 "$work/wish" | median)
qs=$(cut -d' ' -f1 "$work/qt" | median); qm=$(cut -d' ' -f2 "$work/qt" | median)
printf '%-8s %10s %12s\n' "" "wall s" "peak RSS KB"
printf '%-8s %10s %12s\n' brenko "$bs" "$bm" "bare Qt" "$qs" "$qm" wish "$ws" "$wm"
awk -v bs="$bs" -v qs="$qs" -v ws="$ws" -v bm="$bm" -v qm="$qm" -v wm="$wm" 'BEGIN {
    printf "ratio brenko/bare Qt: start %.2f, RSS %.2f (goal RSS <= 1.10)\n", (qs > 0 ? bs / qs : 0), bm / qm
    printf "ratio brenko/wish:    start %.2f, RSS %.2f\n", (ws > 0 ? bs / ws : 0), bm / wm
}'
