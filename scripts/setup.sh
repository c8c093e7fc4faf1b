#!/usr/bin/env bash
# Set-up, build, example run and tests on Debian 12, as root or with sudo.
#   scripts/setup.sh run         install what is missing, build, run the example script
#   scripts/setup.sh test        install what is missing, build, run every test
#   scripts/setup.sh test-asan   the same tests built with ASan and UBSan, in build-asan/
#   scripts/setup.sh fuzz-tools  install what scripts/fuzz.sh needs (clang, libFuzzer)
#   scripts/setup.sh package     install what is missing, build, make build/brenko_VERSION_ARCH.deb
# All are idempotent and need no display.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins qt6-multimedia-dev
          qt6-serialport-dev qt6-declarative-dev qt6-translations-l10n libsqlite3-dev lld
          libgtest-dev libgmock-dev libbenchmark-dev tcl
          libcups2-dev poppler-utils dpkg-dev file desktop-file-utils libxml2-utils
          xvfb xdotool xclip trayer lintian openbox libxcb1-dev libxcb-xtest0 dbus-daemon libglib2.0-bin
          libfluidsynth3 timgm6mb-soundfont gstreamer1.0-plugins-good sox pulseaudio pulseaudio-utils sound-theme-freedesktop)

# libFuzzer and the sanitizer runtimes for clang.
FUZZ_PACKAGES=(clang libclang-rt-dev)

install_packages() {
    local missing=()
    for p in "$@"; do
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
    install_packages "${PACKAGES[@]}"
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
    install_packages "${PACKAGES[@]}"
    build
    export QT_QPA_PLATFORM=offscreen
    cd build && ctest --output-on-failure -j "$(nproc)"
    ;;
test-asan)
    install_packages "${PACKAGES[@]}"
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENKO_SANITIZE=ON -DBRENKO_BENCH=OFF >/dev/null
    cmake --build build-asan -j "$(nproc)"
    export QT_QPA_PLATFORM=offscreen
    # Any finding fails its test (-fno-sanitize-recover=all). Leaks are not
    # looked for: Qt and fontconfig keep caches until the process ends.
    export ASAN_OPTIONS="detect_leaks=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    cd build-asan && ctest --output-on-failure -j "$(nproc)"
    ;;
fuzz-tools)
    install_packages "${PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
    ;;
package)
    install_packages "${PACKAGES[@]}"
    build
    # The Debian package, with its dependencies found by dpkg-shlibdeps.
    (cd build && cpack -G DEB)
    ls build/brenko_*.deb
    ;;
*)
    echo "usage: $0 run|test|test-asan|fuzz-tools|package" >&2
    exit 64
    ;;
esac
