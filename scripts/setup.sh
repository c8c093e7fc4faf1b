#!/usr/bin/env bash
# Set-up, build, example run and tests on Debian 12, as root or with sudo.
#   scripts/setup.sh run    install what is missing, build, run the example script
#   scripts/setup.sh test   install what is missing, build, run every test
# Both are idempotent and need no display.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins qt6-multimedia-dev
          qt6-serialport-dev qt6-declarative-dev qt6-translations-l10n libsqlite3-dev zlib1g-dev
          libgtest-dev libgmock-dev libbenchmark-dev tcl)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$(nproc)"
}

case "${1:-}" in
run)
    install_packages
    build
    ./build/brenkoc build examples/hello.lst -o build/hello.vkt
    # The example runs unattended: its message box is printed as a JSON line.
    export BRENKO_PREFIX="${BRENKO_PREFIX:-$PWD/build/prefix}"
    set +e
    ./build/brenko --batch build/hello.vkt
    status=$?
    set -e
    echo "exit status: $status (7 = the script ran off its last line)"
    [ "$status" -eq 7 ]
    ;;
test)
    install_packages
    build
    export QT_QPA_PLATFORM=offscreen
    cd build && ctest --output-on-failure -j "$(nproc)"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 64
    ;;
esac
