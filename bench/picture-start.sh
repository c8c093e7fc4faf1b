#!/usr/bin/env bash
# Pictures that ask for far more work than their size suggests, shown on a
# window: the runtime reading a placeable metafile of 4000 x 4000 pixels that
# repeats one full-frame ellipse 100,000 times (1.4 MB), and an icon whose
# directory lists 65,535 entries of one 256 x 256 image; beside wish filling
# one 4000 x 4000 photo image once and loading one 256 x 256 PNG, on one Xvfb
# display in the same run. The cost of a process showing an empty window is
# taken off. The ratios say how many single full frames (or single small
# pictures) the hostile files cost: bounded, whatever their record counts.
#   bash bench/picture-start.sh [RUNS]     (default 3; after scripts/setup.sh run)
# Goals: the metafile under one second and at most 10 full frames of wish;
# the icon at most 5 times wish's single PNG (the runtime's own PNG is shown
# beside it).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"

. bench/xvfb-lib.sh

python3 - "$work" <<'PY'
import struct, sys, zlib
work = sys.argv[1]
def w16(*v): return struct.pack("<" + "H" * len(v), *v)
def w32(*v): return struct.pack("<" + "I" * len(v), *v)
side, count = 4000, 100000
f = w32(0x9AC6CDD7) + w16(0, 0, 0, side, side, 96) + w32(0) + w16(0)
f += w16(1, 9, 0x0300) + w32(0) + w16(8) + w32(0) + w16(0)
f += w32(7) + w16(0x02FC, 0) + w32(0x0000FF) + w16(0)      # a red brush
f += w32(4) + w16(0x012D, 0)
f += (w32(7) + w16(0x0418, side, side, 0, 0)) * count
f += w32(3) + w16(0)
open(f"{work}/ellipsen.wmf", "wb").write(f)
s = 256
dib = w32(40, s, 2 * s) + w16(1, 32) + w32(0) * 6 + b"\x7f" * (s * s * 4) + b"\0" * (s // 8 * s)
n = 65535
ico = w16(0, 1, n) + (b"\0" * 4 + w16(1, 32) + w32(len(dib), 6 + 16 * n)) * n + dib
open(f"{work}/viele.ico", "wb").write(ico)
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
raw = b"".join(b"\0" + b"\x7f\x7f\x7f\x7f" * s for _ in range(s))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", s, s, 8, 6, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open(f"{work}/eins.png", "wb").write(png)
PY
for what in leer ellipsen viele png; do
    case $what in
        leer) element="" ;;
        ellipsen) element="element $work/ellipsen.wmf|BI'p'X'0'Y'0'W'100'H'100'" ;;
        viele) element="element $work/viele.ico|BI'p'X'0'Y'0'W'60'H'60'" ;;
        png) element="element $work/eins.png|BI'p'X'0'Y'0'W'60'H'60'" ;;
    esac
    printf '.title Bilder\nview Bilder|G'"'"'Main'"'"'X'"'"'10'"'"'Y'"'"'20'"'"'W'"'"'120'"'"'H'"'"'110'"'"'\n%s\nwait P'"'"'0,01'"'"'B\nexit C\n' \
        "$element" > "$work/$what.lst"
    build/brenkoc build "$work/$what.lst" -o "$work/$what.vkt" >/dev/null
    measure build/brenko --batch "$work/$what.vkt" | cut -d' ' -f1 | median > "$work/brenko-$what"
done
cat > "$work/leer.tcl" <<TCL
wm geometry . 454x416+38+76
label .l
pack .l
update; after 10; update; exit
TCL
cat > "$work/voll.tcl" <<TCL
wm geometry . 454x416+38+76
image create photo bild -width 4000 -height 4000
bild put red -to 0 0 4000 4000
label .l -image bild
pack .l
update; after 10; update; exit
TCL
cat > "$work/png.tcl" <<TCL
wm geometry . 454x416+38+76
image create photo bild -file $work/eins.png
label .l -image bild
pack .l
update; after 10; update; exit
TCL
for what in leer voll png; do
    measure wish "$work/$what.tcl" | cut -d' ' -f1 | median > "$work/wish-$what"
done
awk -v b0="$(cat "$work/brenko-leer")" -v be="$(cat "$work/brenko-ellipsen")" -v bv="$(cat "$work/brenko-viele")" \
    -v bp="$(cat "$work/brenko-png")" -v w0="$(cat "$work/wish-leer")" -v wf="$(cat "$work/wish-voll")" \
    -v wp="$(cat "$work/wish-png")" 'BEGIN {
    d = 0.01   # /usr/bin/time counts hundredths
    e = be - b0; if (e < d) e = d; v = bv - b0; if (v < d) v = d; q = bp - b0; if (q < d) q = d
    f = wf - w0; if (f < d) f = d; p = wp - w0; if (p < d) p = d
    printf "%-40s %6s   %-28s %6s %7s\n", "brenko", "s", "wish", "s", "ratio"
    printf "%-40s %6.2f   %-28s %6.2f %7.2f\n", "metafile, 100,000 full-frame ellipses", e, "one 4000x4000 frame filled", f, e / f
    printf "%-40s %6.2f   %-28s %6.2f %7.2f\n", "icon of 65,535 entries", v, "one 256x256 PNG", p, v / p
    printf "%-40s %6.2f   %-28s %6.2f %7.2f\n", "one 256x256 PNG", q, "one 256x256 PNG", p, q / p
    print "(times beyond an empty window, at least 0.01 s; goals: the metafile under 1 s and at most"
    print " 10 frames of wish; the icon at most 5 times the PNG)"
}'
