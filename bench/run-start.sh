#!/usr/bin/env bash
# Starting a program and waiting for it (command 4 with W) beside python3's
# subprocess.run, in the same run: /bin/true started N times (default 200)
# by a script loop, and by a python3 loop. The script's time is the whole
# process less that of the same loop without the start (start-up and loop
# cost), the python time is taken around its loop. Wall time, the best of
# RUNS runs; goal: brenko's time per start at most 1.5 x python's.
#   bash bench/run-start.sh [RUNS] [N]       (after a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
count="${2:-200}"
brenko=build/brenko
brenkoc=build/brenkoc
[ -x "$brenko" ] && [ -x "$brenkoc" ] || { echo "build first (scripts/setup.sh test)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen BRENKO_PREFIX="$work/prefix"
unset DISPLAY WAYLAND_DISPLAY

exec python3 - "$brenko" "$brenkoc" "$work" "$runs" "$count" <<'PY'
import os, subprocess, sys, time

brenko, brenkoc, work, runs, n = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])

def script(name, body):
    lst, vkt = os.path.join(work, name + ".lst"), os.path.join(work, name + ".vkt")
    with open(lst, "w", encoding="utf-8") as f:
        f.write(f".title B\nloop |Z'I'S'1'E'{n}'\n{body}endloop\nexit C\n")
    subprocess.run([brenkoc, "build", lst, "-o", vkt], check=True, stdout=subprocess.DEVNULL)
    return vkt

def wall(vkt):
    best = None
    for _ in range(runs):
        t = time.perf_counter()
        p = subprocess.run([brenko, "--batch", vkt], stdout=subprocess.DEVNULL)
        t = time.perf_counter() - t
        if p.returncode not in (2, 7):
            sys.exit(f"brenko failed ({p.returncode})")
        best = t if best is None else min(best, t)
    return best

with_start = script("start", "run /bin/true|W\n")
without = script("empty", "set X=[I]\n")
b = max(wall(with_start) - wall(without), 0.0)

py = None
for _ in range(runs):
    t = time.perf_counter()
    for _ in range(n):
        subprocess.run(["/bin/true"])
    t = time.perf_counter() - t
    py = t if py is None else min(py, t)

per_b, per_p = b / n * 1000, py / n * 1000
print(f"{n} starts of /bin/true with W, best of {runs}")
print(f"  brenko  {per_b:7.3f} ms per start")
print(f"  python3 {per_p:7.3f} ms per start (subprocess.run)")
print(f"  ratio brenko / python3 {per_b / per_p:5.2f}  (goal <= 1.5)")
PY
