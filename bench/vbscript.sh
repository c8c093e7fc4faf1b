#!/usr/bin/env bash
# The VBScript loop of a million additions (For i = 1 To 1000000: s = s + i:
# Next) beside the same loop in JavaScript through QJSEngine's interpreter
# and in python3 (global scope, as the VBScript variables are), measured in
# the same run: the best of RUNS runs of the loop alone, and the ratios
# peer / VBScript (above 1: VBScript is faster).
# Goals: >= 1 x QJSEngine's interpreter, >= 0.5 x python3.
#   bash bench/vbscript.sh [RUNS]       (after a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
loop=build/bench/brenko_vbloop
[ -x "$loop" ] || { echo "build first (cmake --build build --target brenko_vbloop)" >&2; exit 1; }

vb=$("$loop" vb "$runs" | cut -d' ' -f1)
if js_line=$("$loop" js "$runs" 2>/dev/null); then js=$(echo "$js_line" | cut -d' ' -f1); else js=""; fi
py=$(python3 - "$runs" <<'PY'
import sys, time
best = None
code = compile("s = 0\nfor i in range(1, 1000001):\n    s = s + i\n", "loop", "exec")
for _ in range(int(sys.argv[1])):
    t = time.perf_counter()
    exec(code, {})
    d = time.perf_counter() - t
    best = d if best is None else min(best, d)
print(f"{best * 1000:.2f}")
PY
)
printf '%-28s %10s %8s\n' "1,000,000 additions" "ms" "ratio"
printf '%-28s %10s %8s\n' "VBScript (ours)" "$vb" ""
if [ -n "$js" ]; then
    printf '%-28s %10s %8s\n' "QJSEngine interpreter" "$js" "$(python3 -c "print(f'{$js / $vb:.2f}')")"
else
    printf '%-28s %10s\n' "QJSEngine interpreter" "(no Qt Qml)"
fi
printf '%-28s %10s %8s\n' "python3" "$py" "$(python3 -c "print(f'{$py / $vb:.2f}')")"
