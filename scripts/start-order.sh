#!/usr/bin/env bash
# Writes startup/main/start-order.txt: the program's functions that a start
# of a one-line script without windows runs, which the link puts together at
# the front of the program's code (CMakeLists.txt). Run it after changes to
# what a start does, then build again.
#   bash scripts/start-order.sh      (after a build in build/; needs valgrind)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 1; }
[ -x build/brenko ] && [ -x build/brenkoc ] || { echo "build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '.title Start\nset X=1\nexit C\n' > "$work/one.lst"
build/brenkoc build "$work/one.lst" -o "$work/one.vkt" >/dev/null
# The functions callgrind saw run, by their symbol names, in the program itself.
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen BRENKO_PREFIX="$work/prefix" \
    XDG_RUNTIME_DIR="$work" valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/cg.out" \
    "$OLDPWD/build/brenko" --batch "$work/one.vkt" >/dev/null 2>&1) || true
program=$(readlink -f build/brenko)
awk -v program="$program" '
    function id(line) { sub(/^c?(ob|fn)=\(/, "", line); sub(/\).*/, "", line); return line }
    function named(line) { return sub(/^[^)]*\) /, "", line) ? line : "" }
    /^c?ob=\(/ { i = id($0); n = named($0); if (n != "") ob[i] = n; if ($0 ~ /^ob=/) cur = ob[i]; next }
    /^c?fn=\(/ { i = id($0); n = named($0); if (n != "") fn[i] = n; if ($0 ~ /^fn=/ && cur == program) seen[fn[i]] = 1 }
    END { for (f in seen) if (f !~ /^0x/ && f !~ /^\(/) print f }' "$work/cg.out" | LC_ALL=C sort > startup/main/start-order.txt
echo "startup/main/start-order.txt: $(wc -l < startup/main/start-order.txt) functions"
