#!/usr/bin/env bash
# Start-up of a one-line script that shows no window, beside tclsh and the
# floors of Qt itself, all in the same run: CPU time (user + system) and peak
# RSS of whole processes, the median of RUNS runs each, once under the
# offscreen platform and once on an Xvfb display.
#   bash bench/start.sh [RUNS]      (default 21; after a build in build/)
# The floors are small programs this script builds against the system's Qt:
#   core       a bare QCoreApplication (QtCore only)
#   core+libs  a bare QCoreApplication linked with the libraries the program
#              itself links: Qt Core alone now (SQLite comes with the
#              registry's first use, Qt SerialPort with the serial ports'
#              module, Qt's GUI with the window layers' module), so this row
#              is the floor again: the cost of the linking alone
#   gui        a bare QApplication that shows nothing
# BRENKO_BEFORE=PATH adds a row for another build of brenko (the one before
# a change), measured in the same run.
# Goals: CPU at most 2 x tclsh's and peak RSS at most 1.5 x tclsh's, or at
# most 1.1 x the bare QCoreApplication where Qt's floor rules out the first.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-21}"
brenko=build/brenko
[ -x "$brenko" ] && [ -x build/brenkoc ] || { echo "build first (scripts/setup.sh test)" >&2; exit 1; }
command -v tclsh >/dev/null || { echo "tclsh is needed (apt-get install tcl)" >&2; exit 1; }
command -v pkg-config >/dev/null || { echo "pkg-config is needed" >&2; exit 1; }

work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

cc=${CC:-cc}
command -v "$cc" >/dev/null || cc=gcc
"$cc" -O2 bench/rusage.c -o "$work/rusage"
cxx=${CXX:-c++}
cat > "$work/core.cpp" <<'CPP'
#include <QCoreApplication>
int main(int argc, char** argv) { QCoreApplication app(argc, argv); return 0; }
CPP
cat > "$work/gui.cpp" <<'CPP'
#include <QApplication>
int main(int argc, char** argv) { QApplication app(argc, argv); return 0; }
CPP
qt() { pkg-config --cflags --libs "$@"; }
# Qt's headers want position-independent code.
$cxx -O2 -fPIC "$work/core.cpp" -o "$work/core" $(qt Qt6Core)
$cxx -O2 -fPIC "$work/core.cpp" -o "$work/core+libs" -Wl,--no-as-needed $(qt Qt6Core)
$cxx -O2 -fPIC "$work/gui.cpp" -o "$work/gui" $(qt Qt6Widgets)

printf '.title Start\nset X=1\nexit C\n' > "$work/one.lst"
build/brenkoc build "$work/one.lst" -o "$work/one.vkt" >/dev/null
echo 'set x 1' > "$work/one.tcl"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# One run of a program, its "cpu-ms rss-kb" appended to $work/m.NAME.
measure() {
    local name=$1
    shift
    "$work/rusage" 1 env BRENKO_PREFIX="$work/prefix" XDG_RUNTIME_DIR="$work" "$@" >> "$work/m.$name"
}
# "cpu-ms rss-kb" of one program, the medians of its runs.
medians() { echo "$(cut -d' ' -f1 "$work/m.$1" | median) $(cut -d' ' -f2 "$work/m.$1" | median)"; }

table() {   # $1: the platform's name
    local t c cl g b i
    rm -f "$work"/m.*
    # Round by round, one run of each program: load from elsewhere on the
    # machine falls on all of them alike.
    for ((i = 0; i < runs; ++i)); do
        measure t tclsh "$work/one.tcl"
        measure c "$work/core"
        measure cl "$work/core+libs"
        measure g "$work/gui"
        measure b "$brenko" --batch "$work/one.vkt"
        [ -n "${BRENKO_BEFORE:-}" ] && measure before "$BRENKO_BEFORE" --batch "$work/one.vkt"
    done
    t=$(medians t)
    c=$(medians c)
    cl=$(medians cl)
    g=$(medians g)
    b=$(medians b)
    local before=""
    [ -n "${BRENKO_BEFORE:-}" ] && before=$(medians before)
    echo "$1, median of $runs runs"
    printf '  %-34s %9s %12s\n' "" "CPU ms" "peak RSS KB"
    printf '  %-34s %9s %12s\n' "tclsh" $t "bare QCoreApplication" $c "bare QCoreApplication, its libs" $cl \
        "bare QApplication" $g "brenko, one line" $b
    [ -n "$before" ] && printf '  %-34s %9s %12s\n' "brenko before (BRENKO_BEFORE)" $before
    awk -v t="$t" -v c="$c" -v cl="$cl" -v g="$g" -v b="$b" 'BEGIN {
        split(t, T, " "); split(c, C, " "); split(cl, L, " "); split(g, G, " "); split(b, B, " ")
        printf "  brenko / tclsh:                 CPU %5.2f (goal <= 2.0)  RSS %5.2f (goal <= 1.5)\n", B[1] / T[1], B[2] / T[2]
        printf "  brenko / bare QCoreApplication: CPU %5.2f (goal <= 1.1)  RSS %5.2f (goal <= 1.1)\n", B[1] / C[1], B[2] / C[2]
        printf "  brenko / QCoreApplication, its libs: CPU %5.2f              RSS %5.2f\n", B[1] / L[1], B[2] / L[2]
        printf "  brenko / bare QApplication:     CPU %5.2f              RSS %5.2f\n", B[1] / G[1], B[2] / G[2]
    }'
}

(unset DISPLAY WAYLAND_DISPLAY; export QT_QPA_PLATFORM=offscreen; table "offscreen")

if command -v Xvfb >/dev/null; then
    display=":$(( 90 + RANDOM % 100 ))"
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    (unset QT_QPA_PLATFORM WAYLAND_DISPLAY; export DISPLAY="$display"; table "Xvfb")
else
    echo "Xvfb: not installed (apt-get install xvfb), skipped"
fi
