# Shared by the window benchmarks: installs Xvfb, wish and time where
# missing, starts one Xvfb display ($display) for the run and offers
# measure (wall seconds and peak RSS per run) and median. Expects $runs.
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

measure() {   # prints "seconds kilobytes" per run
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%e %M' -o "$work/t" env DISPLAY="$display" LANG=de_DE.UTF-8 \
            BRENKO_PREFIX="$work/prefix" "$@" >/dev/null 2>&1 || true
        tail -n 1 "$work/t"   # after a line about a non-zero exit status
    done
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# CPU time in ms and peak RSS in KB of each run, counted by the kernel for
# the child alone (bench/rusage.c): finer than time(1)'s 10 ms steps.
"${CC:-cc}" -O2 bench/rusage.c -o "$work/rusage"
usage() {   # prints "cpu-ms rss-kb" per run on the display
    "$work/rusage" "$runs" env DISPLAY="$display" LANG=de_DE.UTF-8 BRENKO_PREFIX="$work/prefix" "$@"
}

