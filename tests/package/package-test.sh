#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks what a user gets:
# the files, the control fields, the desktop entry, the MIME definition, the
# manual pages and the programs themselves. Run as root with CI set, it also
# installs the package with apt, uses it and removes it again, and checks that
# nothing is left behind.
#   package-test.sh BUILD_DIR VERSION
# Exit status 77 (skipped) where the Debian tools are missing.
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2

missing=()
for tool in dpkg-deb dpkg-shlibdeps cpack desktop-file-validate xmllint; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "skipped: ${missing[*]} missing (scripts/setup.sh installs them)"
    exit 77
fi

work=$(mktemp -d)
installed=""
cleanup() {
    if [ -n "$installed" ]; then
        DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq brenko >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

arch=$(dpkg --print-architecture)
deb="$work/brenko_${version}_${arch}.deb"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    fail "cpack"
}
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work")"

# Exactly these files, nothing of the build (tests, libraries, headers).
expected="./usr/bin/brenko
./usr/bin/brenkoc
./usr/lib/brenko/libbrenko_gui.so
./usr/lib/brenko/libbrenko_jscript.so
./usr/lib/brenko/libbrenko_mediaplay.so
./usr/lib/brenko/libbrenko_serial.so
./usr/lib/brenko/plugins/brenko-example.so
./usr/share/applications/brenko.desktop
./usr/share/doc/brenko/changelog.gz
./usr/share/doc/brenko/copyright
./usr/share/icons/hicolor/scalable/apps/brenko.svg
./usr/share/icons/hicolor/scalable/mimetypes/application-x-brenko-script.svg
./usr/share/man/man1/brenko.1.gz
./usr/share/man/man1/brenkoc.1.gz
./usr/share/mime/packages/brenko.xml"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$files" = "$expected" ] || fail "contents differ:"$'\n'"$files"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = brenko ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
for dep in libc6 libqt6core6 libqt6widgets6 libqt6serialport6 libsqlite3-0; do
    [[ ", $(field Depends)" == *", $dep "* ]] || fail "Depends lacks $dep: $(field Depends)"
done

# Debian's own checks: no errors (warnings are shown, not failed).
if command -v lintian >/dev/null; then
    status=0
    lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || status=$?
    grep -v 'running with root privileges' "$work/lintian.log" || true
    [ "$status" = 0 ] || fail "lintian reports errors"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/brenko.desktop" || fail "desktop entry"
grep -qx 'Exec=brenko %f' "$root/usr/share/applications/brenko.desktop" || fail "Exec"
grep -qx 'Terminal=false' "$root/usr/share/applications/brenko.desktop" || fail "Terminal"
grep -qx 'MimeType=application/x-brenko-script;' "$root/usr/share/applications/brenko.desktop" || fail "MimeType"

mime="$root/usr/share/mime/packages/brenko.xml"
xmllint --noout "$mime" || fail "MIME XML"
globs=$(xmllint --xpath '//*[local-name()="mime-type"][@type="application/x-brenko-script"]/*[local-name()="glob"]/@pattern' "$mime")
[[ "$globs" == *'"*.vkt"'* && "$globs" == *'"*.qv3"'* ]] || fail "globs: $globs"
if xmllint --xpath '//*[local-name()="glob"][@case-sensitive="true"]' "$mime" >/dev/null 2>&1; then
    fail "a case-sensitive glob"
fi
# shared-mime-info itself accepts the definition and matches any case.
if command -v update-mime-database >/dev/null; then
    mkdir -p "$work/mime/packages"
    cp "$mime" "$work/mime/packages/"
    update-mime-database "$work/mime" >/dev/null 2>&1 || fail "update-mime-database"
    grep -q '^50:application/x-brenko-script:\*\.vkt$' "$work/mime/globs2" || fail "globs2: $(cat "$work/mime/globs2")"
    grep -q '^50:application/x-brenko-script:\*\.qv3$' "$work/mime/globs2" || fail "globs2 lacks *.qv3"
fi

for page in brenko brenkoc; do
    gzip -t "$root/usr/share/man/man1/$page.1.gz" || fail "$page.1.gz"
    text=$(zcat "$root/usr/share/man/man1/$page.1.gz")
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS"; do
        grep -q "^\.SH $section" <<<"$text" || fail "$page(1) lacks $section"
    done
    if command -v groff >/dev/null; then
        warnings=$(groff -man -Tutf8 -ww -z <<<"$text" 2>&1)
        [ -z "$warnings" ] || fail "$page(1): $warnings"
    fi
done
grep -q '^\.SH ENVIRONMENT' <(zcat "$root/usr/share/man/man1/brenko.1.gz") || fail "brenko(1) lacks ENVIRONMENT"
grep -q '^\.SH FILES' <(zcat "$root/usr/share/man/man1/brenko.1.gz") || fail "brenko(1) lacks FILES"
grep -q '^\.SH LISTINGS' <(zcat "$root/usr/share/man/man1/brenkoc.1.gz") || fail "brenkoc(1) lacks LISTINGS"

# The stripped programs run and agree on the version.
export QT_QPA_PLATFORM=offscreen
[ "$("$root/usr/bin/brenko" --version)" = "brenko $version" ] || fail "brenko --version"
[ "$("$root/usr/bin/brenkoc" --version)" = "brenkoc $version" ] || fail "brenkoc --version"
# A script with a window runs through the window layers' module in lib/brenko.
cat > "$work/w.lst" <<'LST'
.title T
view Haupt|G'H'X'0'Y'0'W'50'H'30'1
msg fertig
exit C
LST
"$root/usr/bin/brenkoc" build "$work/w.lst" -o "$work/w.vkt" >/dev/null || fail "brenkoc build"
out=$(cd "$work" && BRENKO_PREFIX="$work/prefix" "$root/usr/bin/brenko" --batch w.vkt 2>&1) && status=0 || status=$?
[ "$status" = 2 ] && grep -q 'fertig' <<<"$out" || fail "a script with a window (status $status): $out"
# The registry loads SQLite, and a port the serial ports' module from lib/brenko, on first use.
mkdir -p "$work/prefix/drive_c/WINDOWS"
printf '[Ports]\r\nCOM3=/dev/null\r\n' > "$work/prefix/drive_c/WINDOWS/Brenko.INI"
cat > "$work/r.lst" <<'LST'
.title T
regwrite App|x|1|U
regread A=HCU\App|x|
msg [A] fertig
serial V=C'3'T'x'
exit C
LST
"$root/usr/bin/brenkoc" build "$work/r.lst" -o "$work/r.vkt" >/dev/null || fail "brenkoc build"
out=$(cd "$work" && BRENKO_PREFIX="$work/prefix" "$root/usr/bin/brenko" --batch r.vkt 2>&1) || true
grep -q '"text":"1 fertig"' <<<"$out" || fail "the registry: $out"
grep -q 'module cannot be loaded' <<<"$out" && fail "the serial ports' module: $out"

# Installing on the system: only as root in CI, and never over an installed copy.
if [ "$(id -u)" -ne 0 ] || [ -z "${CI:-}" ]; then
    echo "ok (package built and checked; installing is left to CI as root)"
    exit 0
fi
if dpkg-query -W -f='${Status}' brenko 2>/dev/null | grep -q "install ok installed"; then
    echo "ok (brenko is installed already; not touching it)"
    exit 0
fi
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log"
    fail "apt-get install"
}
owned=$(dpkg-query -L brenko | sort)
[ "$(/usr/bin/brenko --version)" = "brenko $version" ] || fail "/usr/bin/brenko --version"
printf '.title T\nmsg installiert\n' >"$work/t.lst"
/usr/bin/brenkoc build "$work/t.lst" -o "$work/t.vkt"
out=$(cd "$work" && BRENKO_PREFIX="$work/prefix" /usr/bin/brenko --batch t.vkt) && status=0 || status=$?
[ "$status" -eq 7 ] && [[ "$out" == *'"text":"installiert"'* ]] || fail "installed brenko: $status $out"
if [ -f /usr/share/mime/globs2 ]; then
    grep -q 'application/x-brenko-script' /usr/share/mime/globs2 || fail "MIME type not registered"
fi
DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq brenko >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log"
    fail "apt-get remove"
}
installed=""
dpkg-query -W -f='${Status}' brenko 2>/dev/null | grep -q "installed" && fail "still installed"
while read -r path; do
    case "$path" in
    /usr/bin/*|/usr/share/applications/brenko*|/usr/share/mime/packages/brenko*|/usr/share/man/man1/brenko*|*brenko*.svg)
        [ ! -e "$path" ] || fail "left behind: $path" ;;
    esac
done <<<"$owned"
if [ -f /usr/share/mime/globs2 ]; then
    grep -q 'application/x-brenko-script' /usr/share/mime/globs2 && fail "MIME type left registered"
fi
echo "ok (built, checked, installed, used and removed)"
