#!/usr/bin/env bash
# Builds the package, unpacks it into a temporary root and checks the unpacked copy as a user meets it.
# Usage: tst_package.sh BUILD_DIR EXECUTABLE...
set -euo pipefail
build=$1
shift
executables=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "PASS: $*"; }

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$work/out/veko5000_${version}_amd64.deb
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no $deb"; exit 1; }
pass "built $(basename "$deb")"

# Control fields: the libraries come from dpkg-shlibdeps, the rest is ours.
control=$(dpkg-deb --field "$deb")
for field in "Package: veko5000" "Architecture: amd64" "Section: electronics" "Maintainer: " "Description: "; do
    grep -q "^$field" <<< "$control" || fail "control field '$field' missing"
done
depends=$(dpkg-deb --field "$deb" Depends)
# Beside the linked libraries, the plugins loaded at run time: without the SQLite driver no run is recorded.
for library in libqt6widgets6 libqt6network6 libftdi1-2 libzip4 libc6 qt6-qpa-plugins libqt6sql6-sqlite libqt6svg6; do
    grep -q "\b$library\b" <<< "$depends" || fail "Depends lacks $library: $depends"
done
grep -q "pdf-viewer" <<< "$(dpkg-deb --field "$deb" Recommends)" || fail "Recommends no PDF viewer"
grep -q "libqt6sql6-psql" <<< "$(dpkg-deb --field "$deb" Suggests)" || fail "Suggests no PostgreSQL driver"
# Debian shows the long description in 80 columns.
long=$(dpkg-deb --field "$deb" Description | awk 'length > 80')
[ -z "$long" ] || fail "description lines over 80 characters: $long"

root=$work/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr
expected=(
    share/veko5000/verbose_report_template.fr3 share/veko5000/terse_report_template.fr3
    share/veko5000/veko5000_users_manual.pdf share/veko5000/scenarios/pass-lv.json
    share/applications/com.nilo.veko5000.desktop share/metainfo/com.nilo.veko5000.metainfo.xml
    share/icons/hicolor/scalable/apps/com.nilo.veko5000.svg share/icons/hicolor/48x48/apps/com.nilo.veko5000.png
    share/icons/hicolor/256x256/apps/com.nilo.veko5000.png lib/udev/rules.d/70-veko5000.rules
    share/veko5000/template_versions.sha256 share/doc/veko5000/copyright share/doc/veko5000/changelog.gz
)
for program in "${executables[@]}"; do
    expected+=("bin/$program" "share/man/man1/$program.1.gz")
done
for file in "${expected[@]}"; do
    [ -s "$usr/$file" ] || fail "the package lacks /usr/$file"
done
for size in 48 256; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/com.nilo.veko5000.png
    # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
    dimensions=$(od -An -tu1 -j16 -N8 "$png" 2> /dev/null | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dimensions" = "${size}x${size}" ] || fail "the ${size} px icon is $dimensions"
done
for program in "${executables[@]}"; do
    zcat "$usr/share/man/man1/$program.1.gz" | grep -q "^\.SH NAME" || fail "man page of $program has no NAME"
    if command -v mandoc > /dev/null; then
        lint=$(zcat "$usr/share/man/man1/$program.1.gz" | mandoc -T lint -W warning 2>&1) ||
            fail "mandoc warns on the man page of $program: $lint"
    fi
done
zcat "$usr/share/man/man1/veko5000.1.gz" | grep -q "^\.BR veko5000-history (1)" ||
    fail "veko5000(1) does not refer to veko5000-history(1)"

zcat "$usr/share/doc/veko5000/changelog.gz" | grep -q "^veko5000 ($version)" || fail "the changelog lacks $version"
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    "$usr/share/doc/veko5000/copyright" || fail "the copyright file is not machine-readable"
# Every template shipped now is listed, so that a later version can tell an unedited copy of it.
for template in verbose_report_template.fr3 terse_report_template.fr3; do
    line="$(sha256sum < "$usr/share/veko5000/$template" | cut -c1-64)  $template"
    grep -q -x -F "$line" "$usr/share/veko5000/template_versions.sha256" ||
        fail "template_versions.sha256 lacks the shipped $template: add '$line'"
done

# Hardened as Debian's own packages: read-only relocations bound at start, position independent, stack
# protector; fortified C library calls where the program makes any that can be checked.
for program in "${executables[@]}"; do
    binary=$usr/bin/$program
    headers=$(readelf -W -l -d "$binary")
    grep -q "GNU_RELRO" <<< "$headers" || fail "$program lacks RELRO"
    grep -q "(FLAGS).*BIND_NOW" <<< "$headers" || grep -q "(FLAGS_1).* NOW" <<< "$headers" ||
        fail "$program does not bind at start (-z now)"
    grep -q "(FLAGS_1).* PIE" <<< "$headers" || fail "$program is not position independent"
    symbols=$(readelf -W --dyn-syms "$binary")
    grep -q "__stack_chk_fail" <<< "$symbols" || fail "$program lacks the stack protector"
done
# glibc's checked printf-family calls need gcc's __builtin_va_arg_pack, which clang lacks (CI's normal tree is
# built by clang): there the fortifying flag itself is what can be checked.
if ! grep -q "^CMAKE_CXX_COMPILER:.*clang" "$build/CMakeCache.txt"; then
    grep -q "__[a-z]*_chk@" <<< "$(readelf -W --dyn-syms "$usr/bin/veko5000")" ||
        fail "veko5000 makes no fortified calls"
else
    # The tree's compile commands, whichever generator wrote it (a unity build names its batches there).
    grep -F "/veko5000.dir/" "$build/compile_commands.json" | grep -q -- "-D_FORTIFY_SOURCE=2" ||
        fail "veko5000 is not compiled with -D_FORTIFY_SOURCE=2"
fi

desktop-file-validate "$usr/share/applications/com.nilo.veko5000.desktop" && pass "desktop-file-validate" ||
    fail "desktop-file-validate"
appstreamcli validate --no-net "$usr/share/metainfo/com.nilo.veko5000.metainfo.xml" > "$work/appstream.log" 2>&1 &&
    pass "appstreamcli validate" || { cat "$work/appstream.log"; fail "appstreamcli validate"; }

home=$work/home
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
# The unpacked copy as a user starts it: a fresh home, no data folder set, no display.
as_user() {
    env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" \
        XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen timeout 120 "$@"
}

before=$failures
for program in "${executables[@]}"; do
    out=$(as_user "$usr/bin/$program" --version 2> "$work/err") || fail "$program --version exits $?: $(cat "$work/err")"
    [ "$out" = "$program $version" ] || fail "$program --version says '$out'"
    out=$(as_user "$usr/bin/$program" --help 2> "$work/err") || fail "$program --help exits $?: $(cat "$work/err")"
    grep -q "^Usage: $program " <<< "$out" || fail "$program --help says '$out'"
    grep -q -- "--version" <<< "$out" || fail "$program --help does not list --version"
    status=0
    as_user "$usr/bin/$program" --no-such-option > "$work/stdout" 2> "$work/err" || status=$?
    [ "$status" -eq 2 ] && [ ! -s "$work/stdout" ] && grep -q "^Usage: $program " "$work/err" ||
        fail "$program with an unknown option: exit $status, usage not on stderr alone"
done
[ "$failures" -eq "$before" ] && pass "--version, --help and unknown options of ${executables[*]}"

folder=$home/.local/share/veko5000
manual=$(as_user "$usr/bin/veko5000" --help | sed -n 's/^User manual: //p')
[ "$manual" = "$usr/share/veko5000/veko5000_users_manual.pdf" ] || fail "the program looks for the manual at '$manual'"
grep -q "^Program folder.*: $folder/$" <<< "$(as_user "$usr/bin/veko5000" --help)" ||
    fail "--help does not name $folder/ as the program folder"

# First start: the program folder is made, the templates copied, settings and log written at close.
as_user "$usr/bin/veko5000" --quit-after 1000 > "$work/run.log" 2>&1 || fail "the program exits $?: $(cat "$work/run.log")"
for template in verbose_report_template.fr3 terse_report_template.fr3; do
    cmp -s "$folder/$template" "$usr/share/veko5000/$template" || fail "$template not copied to $folder"
done
[ -d "$folder/testreports" ] || fail "no testreports/ in $folder"
[ -s "$folder/settings.txt" ] || fail "no settings.txt in $folder"
grep -q "Software started" "$folder/log.txt" 2> /dev/null && grep -q "Software closed" "$folder/log.txt" ||
    fail "log.txt in $folder lacks the start or close entry"
leftovers=$(ls "$usr/bin" | grep -v -x -F -f <(printf '%s\n' "${executables[@]}") || true)
[ -z "$leftovers" ] || fail "the program wrote beside its executable: $leftovers"

# Later starts: an edited template stays, a deleted one comes back, the settings are read back as written.
echo "edited by the operator" >> "$folder/verbose_report_template.fr3"
cp "$folder/verbose_report_template.fr3" "$work/edited.fr3"
rm "$folder/terse_report_template.fr3"
as_user "$usr/bin/veko5000" --quit-after 1000 > "$work/run.log" 2>&1 || fail "the second start exits $?"
cmp -s "$folder/verbose_report_template.fr3" "$work/edited.fr3" || fail "the edited template was replaced"
cmp -s "$folder/terse_report_template.fr3" "$usr/share/veko5000/terse_report_template.fr3" ||
    fail "the missing template was not copied again"
# The first start writes the report folder the window proposes; from then on the file round-trips.
cp "$folder/settings.txt" "$work/settings.txt"
as_user "$usr/bin/veko5000" --quit-after 1000 > "$work/run.log" 2>&1 || fail "the third start exits $?"
cmp -s "$folder/settings.txt" "$work/settings.txt" || fail "settings.txt changed across a start without changes"
[ "$(grep -c "Software started" "$folder/log.txt")" = 3 ] || fail "log.txt does not hold the three starts"
# A later package: an unedited copy of the template shipped before follows the new one, an edited one stays
# and the log says once that a newer one is shipped.
printf 'as shipped before\n' > "$folder/terse_report_template.fr3"
{
    printf '%s  terse_report_template.fr3\r\n' "$(printf 'as shipped before\n' | sha256sum | cut -c1-64)"
    printf '%s  verbose_report_template.fr3\r\n' "$(printf 'as shipped before\n' | sha256sum | cut -c1-64)"
} > "$folder/template_origins.sha256"
for start in 4 5; do
    as_user "$usr/bin/veko5000" --quit-after 1000 > "$work/run.log" 2>&1 || fail "start $start exits $?"
done
cmp -s "$folder/terse_report_template.fr3" "$usr/share/veko5000/terse_report_template.fr3" ||
    fail "the unedited template of an earlier package was not updated"
cmp -s "$folder/verbose_report_template.fr3" "$work/edited.fr3" || fail "the edited template was replaced"
[ "$(grep -c "^Report template terse_report_template.fr3 replaced by the newer shipped one" "$folder/log.txt")" = 1 ] &&
    [ "$(grep -c "^Report template verbose_report_template.fr3 kept as edited" "$folder/log.txt")" = 1 ] ||
    fail "the log does not tell the template update once: $(grep "^Report template" "$folder/log.txt")"
# The command-line tools read the program's folder, not one named after themselves. No run was recorded yet, so
# the history tool names that folder as holding no history, and creates none.
code=0
as_user "$usr/bin/veko5000-history" --format csv > "$work/history.csv" 2> "$work/err" || code=$?
[ "$code" -eq 1 ] && grep -qx "veko5000-history: no test history in $folder" "$work/err" ||
    fail "veko5000-history does not name $folder as holding no history: $(cat "$work/err")"
[ ! -e "$home/.local/share/veko5000-history" ] || fail "veko5000-history made a folder of its own"
[ ! -e "$folder/history.sqlite" ] || fail "veko5000-history made an empty history.sqlite in $folder"
[ "$failures" -eq 0 ] && pass "the unpacked program keeps its files in $folder"

# On an X display the window carries the class and icon by which the desktop ties it to its menu entry.
if command -v Xvfb > /dev/null && command -v xwininfo > /dev/null && command -v xprop > /dev/null; then
    before=$failures
    # A display number of its own, far from the :0 and :99 that other X servers on the machine come and go on.
    for attempt in 1 2 3 4 5; do
        : > "$work/display"
        Xvfb ":$((1000 + ($$ * 7 + attempt) % 30000))" -displayfd 3 -nolisten tcp -screen 0 1024x768x24 \
            3> "$work/display" 2> "$work/xvfb.log" &
        xvfb=$!
        for _ in $(seq 100); do
            [ -s "$work/display" ] && DISPLAY=":$(cat "$work/display")" xwininfo -root > /dev/null 2>&1 && break
            kill -0 "$xvfb" 2> /dev/null || break
            sleep 0.1
        done
        [ -s "$work/display" ] && DISPLAY=":$(cat "$work/display")" xwininfo -root > /dev/null 2>&1 && break
        kill "$xvfb" 2> /dev/null || true
        wait "$xvfb" 2> /dev/null || true
    done
    display=:$(cat "$work/display")
    start_program() {
        env -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$home" XDG_RUNTIME_DIR="$work/run" DISPLAY="$display" \
            QT_QPA_PLATFORM=xcb timeout 60 "$usr/bin/veko5000" > "$work/x11.log" 2>&1 &
        program=$!
    }
    start_program
    # The window's properties arrive one after the other: wait until the last of them is there. A loaded
    # machine may take long to show the window; the program runs until it is ended below. A program that could
    # not reach the display while the display still answers is started again, twice at most: once, on a
    # loaded machine, the display took a connection only after the program had given up.
    window=
    restarts=0
    for _ in $(seq 300); do
        window=$(DISPLAY=$display xwininfo -root -tree 2> /dev/null |
            awk '/"VEKO-5000 Test Manager": \("/ {print $1; exit}')
        [ -n "$window" ] && DISPLAY=$display xprop -id "$window" _NET_WM_ICON 2> /dev/null | grep -q "Icon (" &&
            break
        if ! kill -0 "$program" 2> /dev/null && [ "$restarts" -lt 2 ] &&
            grep -q "could not connect to display" "$work/x11.log" &&
            DISPLAY=$display xwininfo -root > /dev/null 2>&1; then
            restarts=$((restarts + 1))
            echo "NOTE: the program could not reach $display; started again: $(head -1 "$work/x11.log")"
            start_program
        fi
        sleep 0.1
    done
    wmclass=$(sed -n 's/^StartupWMClass=//p' "$usr/share/applications/com.nilo.veko5000.desktop")
    if [ -z "$window" ]; then
        answers=no
        DISPLAY=$display xwininfo -root > /dev/null 2>&1 && answers=yes
        alive=no
        kill -0 "$xvfb" 2> /dev/null && alive=yes
        fail "no window on the X display $display (Xvfb running: $alive; the display answers: $answers):" \
            "$(cat "$work/x11.log") $(cat "$work/xvfb.log")"
    else
        DISPLAY=$display xprop -id "$window" WM_CLASS | grep -q "= \"[^\"]*\", \"$wmclass\"$" ||
            fail "the window class is not the menu entry's StartupWMClass '$wmclass': $(DISPLAY=$display xprop -id "$window" WM_CLASS)"
        DISPLAY=$display xprop -id "$window" _NET_WM_ICON | grep -q "Icon (" || fail "the window has no icon"
    fi
    kill "$program" 2> /dev/null || true
    wait "$program" 2> /dev/null || true
    kill "$xvfb" 2> /dev/null || true
    wait "$xvfb" 2> /dev/null || true
    [ "$failures" -eq "$before" ] && pass "the window's class $wmclass and icon on X11"
else
    echo "SKIP: Xvfb, xwininfo or xprop missing"
fi

# Lintian, as Debian checks its own packages.
if command -v lintian > /dev/null; then
    lintian --fail-on none --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 || true
    grep -E "^(E|W): " "$work/lintian.log" && fail "lintian reports errors or warnings" ||
        pass "lintian: no errors or warnings"
else
    echo "SKIP: lintian missing"
fi

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
