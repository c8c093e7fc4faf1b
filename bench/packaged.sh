#!/usr/bin/env bash
# Packaged programs and the checker, timed as whole processes beside peers in
# the same run (medians of RUNS runs, milliseconds):
#   check      brenkoc check on a 32,001-line script        goal: under 50 ms
#              beside python3 reading the same file's lines
#   plain      brenko --batch on a 1 MB script file
#   packaged   the same script behind a 9 MB executable part (10 MB in all)
#   cat        cat of the 10 MB file                         goal: packaged - plain <= cat
#   bash bench/packaged.sh [RUNS]      (after a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-15}"
brenko=build/brenko
brenkoc=build/brenkoc
[ -x "$brenko" ] && [ -x "$brenkoc" ] || { echo "build first (scripts/setup.sh test)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen BRENKO_PREFIX="$work/prefix"
unset DISPLAY WAYLAND_DISPLAY

# A 32,001-line script with labels, jumps, calls, blocks and loops to look
# at: 3,534 blocks of 9 lines, an exit and 97 subroutines of 2 lines.
python3 - "$work/check.lst" <<'EOF'
import sys
out = [".title Prüfung"]
for i in range(3534):
    out += [f"label Teil{i}|", f"if [A]={i}", f"call Unter{i % 97}", "else",
            f"loop |Z'I'S'1'E'{i % 5}'", f"set B=[B]{i}", "endloop", "endif",
            f"jump Teil{(i * 7) % 3534}|[A]>{i}|"]
out += ["exit C"]
for k in range(97):
    out += [f"label Unter{k}|", "return"]
assert len(out) == 1 + 32001
open(sys.argv[1], "w", encoding="utf-8").write("\n".join(out) + "\n")
EOF
"$brenkoc" build "$work/check.lst" -o "$work/check.vkt"

# A 1 MB script of cheap lines, and the same behind a 9 MB executable part.
python3 - "$work/plain.lst" <<'EOF'
import sys
lines = [".title Paket"] + [f"label Zeile{i:05d}|{'x' * 12}" for i in range(32000)] + ["exit C"]
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
EOF
"$brenkoc" build "$work/plain.lst" -o "$work/plain.vkt"
head -c 9000000 /dev/urandom >"$work/exe.part"
"$brenkoc" append "$work/exe.part" "$work/plain.vkt" -o "$work/APP.EXE"

ms() {   # median wall time of a command, in milliseconds
    local times=() t0 t1
    for ((i = 0; i < runs; i++)); do
        t0=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        t1=$(date +%s%N)
        times+=($(((t1 - t0) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}

"$brenkoc" check "$work/check.vkt" >/dev/null || { echo "the check script is not clean" >&2; exit 1; }
check=$(ms "$brenkoc" check "$work/check.vkt")
python=$(ms python3 -c 'import sys; len(open(sys.argv[1], encoding="cp1252").read().splitlines())' "$work/check.vkt")
plain=$(ms "$brenko" --batch "$work/plain.vkt")
packaged=$(ms "$brenko" --batch "$work/APP.EXE")
cat=$(ms cat "$work/APP.EXE")

printf '%-40s %8s ms\n' "brenkoc check, 32,001 lines" "$check" "python3 reading its lines" "$python" \
    "brenko, 1 MB script file" "$plain" "brenko, 10 MB packaged program" "$packaged" "cat of the 10 MB file" "$cat"
awk -v c="$check" -v p="$python" -v a="$plain" -v b="$packaged" -v k="$cat" 'BEGIN {
    printf "check: %s (goal under 50 ms), ratio to python3 %.2f\n", (c < 50 ? "ok" : "MISSED"), c / p
    printf "packaged - plain = %.1f ms, cat %.1f ms: %s\n", b - a, k, (b - a <= k ? "ok" : "MISSED")
}'
