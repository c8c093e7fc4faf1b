#!/usr/bin/env bash
# Calls of external code from a script, as whole processes, CPU time (user +
# system), the best of RUNS runs:
#   macro    CALLS x a 5-line macro (label, 3 lines, return) from a loop in a
#            30,000-line script, beside CALLS x a proc of the same body in
#            tclsh in the same run; the process's own start (the same script
#            with the loop but no call) is taken off. Goal: at least 20,000
#            calls a second.
#   jscript  1,000 one-line JScript calls (one engine each). Goal: under 2 s.
#   bash bench/macros.sh [RUNS] [CALLS]     (after a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
calls="${2:-100000}"
brenko=$PWD/build/brenko
brenkoc=$PWD/build/brenkoc
[ -x "$brenko" ] && [ -x "$brenkoc" ] || { echo "build first (scripts/setup.sh test)" >&2; exit 1; }
command -v tclsh >/dev/null || { echo "tclsh is missing (apt-get install tcl)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen BRENKO_PREFIX="$work/prefix"
unset DISPLAY WAYLAND_DISPLAY BRENKO_NO_PLANS

exec python3 - "$brenko" "$brenkoc" "$work" "$runs" "$calls" <<'PY'
import os, subprocess, sys

brenko, brenkoc, work, runs, calls = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])

def cpu(cmd):
    best = None
    for _ in range(runs):
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=work)
        _, status, use = os.wait4(p.pid, 0)
        if status != 0 and os.WEXITSTATUS(status) not in (2, 7):
            sys.exit(f"failed ({status}): {' '.join(cmd)}")
        t = use.ru_utime + use.ru_stime
        best = t if best is None else min(best, t)
    return best

def build(name, listing):
    lst = os.path.join(work, name + ".lst")
    vkt = os.path.join(work, name + ".vkt")
    with open(lst, "w", encoding="utf-8") as f:
        f.write(".title B\n" + listing.strip() + "\n")
    subprocess.run([brenkoc, "build", lst, "-o", vkt], check=True, stdout=subprocess.DEVNULL)
    return vkt

build("mak", "label Plus\nset X=[X]+1|C\nset Y=[X]\nset Z=[Y]\nreturn")
filler = "\n".join(f"set F{i}={i}" for i in range(30000 - 6))
def caller(name, call):
    return build(name, f"set X=0\nloop |Z'I'S'1'E'{calls}'\n{call}\nendloop\nexit C\n{filler}")
with_calls = caller("calls", "extern Plus|mak.vkt||")
without = caller("empty", "set W=1")
tcl = os.path.join(work, "calls.tcl")
with open(tcl, "w") as f:
    f.write("proc plus {} {\n global x y z\n set x [expr {$x+1}]\n set y $x\n set z $y\n}\n"
            f"set x 0\nfor {{set i 1}} {{$i <= {calls}}} {{incr i}} {{ plus }}\n")

t_calls, t_empty, t_tcl = cpu([brenko, "--batch", with_calls]), cpu([brenko, "--batch", without]), cpu(["tclsh", tcl])
per = max(t_calls - t_empty, 1e-9)
rate, tcl_rate = calls / per, calls / max(t_tcl, 1e-9)
print(f"macro    {calls} calls: {per:.3f} s, {rate:,.0f} calls/s; tclsh proc {tcl_rate:,.0f} calls/s; "
      f"ratio brenko/tclsh {rate / tcl_rate:.2f}  goal >= 20,000/s: {'ok' if rate >= 20000 else 'MISSED'}")

js = build("js", "set X=0\nloop |Z'I'S'1'E'1000'\nextern ||Var('X', Number(Var('X')) + 1)|J\nendloop\nexit C")
js0 = build("js0", "set X=0\nloop |Z'I'S'1'E'1000'\nset W=1\nendloop\nexit C")
t_js = cpu([brenko, "--batch", js]) - cpu([brenko, "--batch", js0])
print(f"jscript  1000 one-line calls: {t_js:.3f} s  goal < 2 s: {'ok' if t_js < 2 else 'MISSED'}")
PY
