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

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v wish >/dev/null || need+=(tk)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi
[ -x build/brenko ] && [ -x build/brenkoc ] || { echo "build first: bash scripts/setup.sh run" >&2; exit 1; }

work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1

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

measure() {   # prints "seconds kilobytes" per run
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%e %M' -o "$work/t" env DISPLAY="$display" LANG=de_DE.UTF-8 \
            BRENKO_PREFIX="$work/prefix" "$@" >/dev/null 2>&1 || true
        tail -n 1 "$work/t"   # after a line about a non-zero exit status
    done
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

measure build/brenko --batch "$work/one.vkt" > "$work/brenko"
measure wish "$work/one.tcl" > "$work/wish"
bs=$(cut -d' ' -f1 "$work/brenko" | median); bm=$(cut -d' ' -f2 "$work/brenko" | median)
ws=$(cut -d' ' -f1 "$work/wish" | median); wm=$(cut -d' ' -f2 "$work/wish" | median)
printf '%-8s %10s %12s\n' "" "wall s" "peak RSS KB"
printf '%-8s %10s %12s\n' brenko "$bs" "$bm" wish "$ws" "$wm"
awk -v bs="$bs" -v ws="$ws" -v bm="$bm" -v wm="$wm" \
    'BEGIN {printf "ratio brenko/wish: start %.2f, RSS %.2f (goal RSS <= 2.00)\n", (ws > 0 ? bs / ws : 0), bm / wm}'
