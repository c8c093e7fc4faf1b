#!/usr/bin/env bash
# DDE round trips between two runtimes, and the same server on D-Bus beside
# a trivial D-Bus service, in the same run:
#   1. one command 48 with N E options: N EXECUTE round trips in one
#      conversation (goal: at least 2,000 a second);
#   2. N commands 48 with E, each its own conversation (find, open, execute,
#      close);
#   3. N `gdbus call`s of Execute on the runtime, beside N `gdbus call`s of
#      GetId on the bus itself (a trivial service), on a private session bus.
# The script measures its DDE lines itself (TICKS, milliseconds); the
# best of RUNS runs.
#   bash bench/dde.sh [RUNS] [N]       (after a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
count="${2:-1000}"
brenko=build/brenko
brenkoc=build/brenkoc
[ -x "$brenko" ] && [ -x "$brenkoc" ] || { echo "build first (scripts/setup.sh test)" >&2; exit 1; }

work=$(mktemp -d)
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen BRENKO_PREFIX="$work/prefix" XDG_RUNTIME_DIR="$work"
unset DISPLAY WAYLAND_DISPLAY

exec python3 - "$brenko" "$brenkoc" "$work" "$runs" "$count" <<'PY'
import json, os, shutil, signal, subprocess, sys, time

brenko, brenkoc, work, runs, n = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])

def build(name, text):
    lst, vkt = os.path.join(work, name + ".lst"), os.path.join(work, name + ".vkt")
    with open(lst, "w", encoding="utf-8") as f:
        f.write(text)
    subprocess.run([brenkoc, "build", lst, "-o", vkt], check=True, stdout=subprocess.DEVNULL)
    return vkt

def timed(vkt):
    """The milliseconds the script measured around its DDE lines (TICKS), best of RUNS."""
    best = None
    for _ in range(runs):
        p = subprocess.run([brenko, "--batch", vkt], stdout=subprocess.PIPE, text=True)
        if p.returncode != 2:
            sys.exit(f"brenko failed ({p.returncode})")
        ms = float(json.loads(p.stdout.strip().splitlines()[-1])["text"].replace(",", "."))
        best = ms if best is None else min(best, ms)
    return max(best, 0.5) / 1000

def wait_for(pred, seconds=10):
    end = time.time() + seconds
    while not pred():
        if time.time() > end:
            sys.exit("server did not start")
        time.sleep(0.02)

server = build("srv", ".title S\nset DDENAME=Thema\nwait E\n")
bus_dir = os.path.join(work, "brenko")
srv = subprocess.Popen([brenko, "--batch", server], stdout=subprocess.DEVNULL)
try:
    wait_for(lambda: os.path.isdir(bus_dir) and any(f.endswith(".sock") for f in os.listdir(bus_dir)))
    clock = "set T1=[TICKS]\nset D=[T1]-[T0]|C\nmsg [D]\nexit C\n"
    one = build("eins", ".title C\nset T0=[TICKS]\ndde hallo|X'Thema'T'srv'" + "E" * n + "\n" + clock)
    each = build("jede", ".title C\nset T0=[TICKS]\nloop |Z'I'S'1'E'%d'\ndde hallo|X'Thema'T'srv'E\nendloop\n" % n + clock)
    t1, t2 = timed(one), timed(each)
    print(f"DDE between two runtimes, {n} round trips, best of {runs}")
    print(f"  one conversation, {n} EXECUTE   {n / t1:9.0f} a second ({t1 / n * 1e3:.3f} ms each; goal >= 2000 a second)")
    print(f"  {n} conversations of one EXECUTE {n / t2:9.0f} a second ({t2 / n * 1e3:.3f} ms each)")
finally:
    srv.terminate()
    srv.wait()

daemon, gdbus = shutil.which("dbus-daemon"), shutil.which("gdbus")
if not daemon or not gdbus:
    print("D-Bus: dbus-daemon or gdbus missing, skipped")
    sys.exit(0)
bus = subprocess.Popen([daemon, "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, text=True)
try:
    address = bus.stdout.readline().strip()
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address)
    srv = subprocess.Popen([brenko, "--batch", server], stdout=subprocess.DEVNULL, env=env)
    service = f"org.brenko.Dde.srv_{srv.pid}"
    execute = [gdbus, "call", "--session", "--dest", service, "--object-path", "/org/brenko/Dde",
               "--method", "org.brenko.Dde.Execute", "Thema", "hallo"]
    trivial = [gdbus, "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
               "--method", "org.freedesktop.DBus.GetId"]
    wait_for(lambda: subprocess.run(execute, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0)

    def calls(cmd):
        best = None
        for _ in range(runs):
            t = time.perf_counter()
            for _ in range(n):
                subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, check=True)
            t = time.perf_counter() - t
            best = t if best is None else min(best, t)
        return best

    tr, tt = calls(execute), calls(trivial)
    print(f"D-Bus, {n} gdbus calls each, best of {runs}")
    print(f"  Execute on the runtime     {tr / n * 1e3:7.3f} ms a call ({n / tr:6.0f} a second)")
    print(f"  GetId of the bus (trivial) {tt / n * 1e3:7.3f} ms a call ({n / tt:6.0f} a second)")
    srv.terminate()
    srv.wait()
finally:
    bus.terminate()
    bus.wait()
PY
