#!/usr/bin/env bash
# Script loops as whole processes beside tclsh (global scope and inside a
# proc) and python3, measured in the same run: CPU time (user + system) of
# each process, the best of RUNS runs, and the ratios peer / brenko (above 1:
# brenko is faster).
#   count    1,000,000 x  loop start, X=[X]+1 computed, loop end
#   ifelse   1,000,000 x  loop with an if/else/endif on the counter
#   concat   1,000,000 x  loop with T=Zeile [I]: [X]
#   jump     1,000,000 x  label, X=[X]+1 computed, conditional jump back
#   grow     1,000,000 x  loop with S=[S]x (a growing string)
# Goals: every loop >= 1 x tclsh inside a proc (the aim: 1.5 x) and >= 1.5 x
# python3. Then the memory of plans (peak RSS of a 32,001-line script
# that runs every line once, and of one that runs every line twice, with and
# without plans; goal: at most 12 MB more) and
# the load of a 32,001-line script that ends at its first line (goal: under
# 20 ms beside a one-line script).
#   bash bench/loops.sh [RUNS]       (after a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
brenko=build/brenko
brenkoc=build/brenkoc
[ -x "$brenko" ] && [ -x "$brenkoc" ] || { echo "build first (scripts/setup.sh test)" >&2; exit 1; }
command -v tclsh >/dev/null || { echo "tclsh is missing (apt-get install tcl)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen BRENKO_PREFIX="$work/prefix"
unset DISPLAY WAYLAND_DISPLAY BRENKO_NO_PLANS

exec python3 - "$brenko" "$brenkoc" "$work" "$runs" <<'EOF'
import os, subprocess, sys

brenko, brenkoc, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def cpu(cmd, env=None, n=None):
    """CPU seconds and peak RSS (MB) of one process, the best of n runs."""
    best, rss = None, 0.0
    for _ in range(n or runs):
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        _, status, use = os.wait4(p.pid, 0)
        if status != 0 and os.WEXITSTATUS(status) not in (2, 7):
            sys.exit(f"failed ({status}): {' '.join(cmd)}")
        t = use.ru_utime + use.ru_stime
        best = t if best is None else min(best, t)
        rss = max(rss, use.ru_maxrss / 1024)
    return best, rss

def script(name, listing):
    lst = os.path.join(work, name + ".lst")
    vkt = os.path.join(work, name + ".vkt")
    with open(lst, "w", encoding="utf-8") as f:
        f.write(".title B\n" + listing.strip() + "\nexit C\n")
    subprocess.run([brenkoc, "build", lst, "-o", vkt], check=True, stdout=subprocess.DEVNULL)
    return vkt

def tcl(name, body, in_proc):
    path = os.path.join(work, f"{name}{'_proc' if in_proc else ''}.tcl")
    text = f"proc run {{}} {{\n{body}\n}}\nrun\n" if in_proc else body + "\n"
    with open(path, "w") as f:
        f.write(text)
    return path

def py(name, body):
    path = os.path.join(work, name + ".py")
    with open(path, "w") as f:
        f.write(body + "\n")
    return path

M, G = 1000000, 1000000
loops = [
    ("count", f"""
set X=0
loop |Z'I'S'1'E'{M}'
set X=[X]+1|C
endloop""",
     f"set x 0\nfor {{set i 1}} {{$i <= {M}}} {{incr i}} {{ set x [expr {{$x+1}}] }}",
     f"x = 0\nfor i in range(1, {M} + 1):\n    x = x + 1"),
    ("ifelse", f"""
set A=0
set B=0
loop |Z'I'S'1'E'{M}'
if [I]<{M // 2}
set A=[A]+1|C
else
set B=[B]+1|C
endif
endloop""",
     f"set a 0\nset b 0\nfor {{set i 1}} {{$i <= {M}}} {{incr i}} {{\n"
     f" if {{$i < {M // 2}}} {{ set a [expr {{$a+1}}] }} else {{ set b [expr {{$b+1}}] }}\n}}",
     f"a = b = 0\nfor i in range(1, {M} + 1):\n    if i < {M // 2}:\n        a = a + 1\n    else:\n        b = b + 1",
     ),
    ("concat", f"""
set X=Wert
loop |Z'I'S'1'E'{M}'
set T=Zeile [I]: [X]
endloop""",
     f"set x Wert\nfor {{set i 1}} {{$i <= {M}}} {{incr i}} {{ set t \"Zeile $i: $x\" }}",
     f"x = 'Wert'\nfor i in range(1, {M} + 1):\n    t = f'Zeile {{i}}: {{x}}'"),
    ("jump", f"""
set X=0
label L
set X=[X]+1|C
jump L|[X]<{M}""",
     f"set x 0\nwhile 1 {{ set x [expr {{$x+1}}]; if {{!($x < {M})}} break }}",
     f"x = 0\nwhile True:\n    x = x + 1\n    if not x < {M}:\n        break"),
    ("grow", f"""
loop |Z'I'S'1'E'{G}'
set S=[S]x
endloop""",
     f"set s {{}}\nfor {{set i 1}} {{$i <= {G}}} {{incr i}} {{ append s x }}",
     f"s = ''\nfor i in range(1, {G} + 1):\n    s += 'x'"),
]

print(f"CPU seconds, best of {runs}; ratio = peer / brenko (above 1: brenko is faster)")
print(f"{'loop':8} {'brenko':>8} {'no plans':>9} {'tcl glob':>9} {'tcl proc':>9} {'python3':>8}"
      f" {'x tclglob':>10} {'x tclproc':>10} {'x python':>9}  goal")
met = True
for name, listing, tcl_body, py_body in loops:
    vkt = script(name, listing)
    b, _ = cpu([brenko, "--batch", vkt])
    # Growing a text without plans copies it whole every time (minutes for
    # a million appends), and python3 grows it in quadratic time too: one
    # run each, which still decides the ratio.
    slow = 1 if name == "grow" else None
    n, _ = cpu([brenko, "--batch", "--no-plans", vkt], n=slow)
    tg, _ = cpu(["tclsh", tcl(name, tcl_body, False)])
    tp, _ = cpu(["tclsh", tcl(name, tcl_body, True)])
    pp, _ = cpu(["python3", py(name, py_body)], n=slow)
    ok = tp / b >= 1.0 and pp / b >= 1.5
    met = met and ok
    goal_text = ">= 1 x tcl proc (aim 1.5), >= 1.5 x python3"
    print(f"{name:8} {b:8.3f} {n:9.3f} {tg:9.3f} {tp:9.3f} {pp:8.3f} {tg / b:10.2f} {tp / b:10.2f} {pp / b:9.2f}"
          f"  {goal_text} {'met' if ok else 'NOT MET'}")

# Memory: 32,001 lines. A plan is built when a line runs the second time,
# so a script whose lines all run once shows what the counting costs; one
# whose lines all run twice (a loop of two passes around them) shows what
# the plans themselves cost. Goal for both: at most 12 MB more.
lines = [f"set V{i}=[V{i - 1}]+1|C" for i in range(1, 32001)]
twice = "loop |Z'N'S'1'E'2'\n" + "\n".join(lines[:31998]) + "\nendloop"
print()
for label, listing in (("run once", "\n".join(lines)), ("run twice", twice)):
    big = script("memory", listing)
    with_plans = cpu([brenko, "--batch", big])
    without = cpu([brenko, "--batch", "--no-plans", big])
    extra = with_plans[1] - without[1]
    print(f"32,001 lines {label + ':':10} peak RSS {with_plans[1]:.1f} MB with plans, {without[1]:.1f} MB without"
          f" (+{extra:.1f} MB, goal <= 12 MB: {'met' if extra <= 12 else 'NOT MET'});"
          f" CPU {with_plans[0]:.3f} s and {without[0]:.3f} s")
    met = met and extra <= 12

# Load: the same size of script ending at its first line, beside one line.
ends = script("load", "exit C\n" + "\n".join(lines))
one = script("one", "")
t_big, _ = cpu([brenko, "--batch", ends])
t_one, _ = cpu([brenko, "--batch", one])
load_ms = (t_big - t_one) * 1000
print(f"load of 32,001 lines: {load_ms:.1f} ms beyond a one-line script ({t_one * 1000:.1f} ms)"
      f" (goal < 20 ms: {'met' if load_ms < 20 else 'NOT MET'})")
met = met and load_ms < 20
print("all goals met" if met else "some goals not met")
EOF
