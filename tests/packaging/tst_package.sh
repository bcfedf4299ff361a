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
for library in libqt6widgets6 libqt6network6 libftdi1-2 libzip4 libc6 qt6-qpa-plugins; do
    grep -q "\b$library\b" <<< "$depends" || fail "Depends lacks $library: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr
expected=(
    share/veko5000/verbose_report_template.fr3 share/veko5000/terse_report_template.fr3
    share/veko5000/veko5000_users_manual.pdf share/veko5000/scenarios/pass-lv.json
    share/applications/com.nilo.veko5000.desktop share/metainfo/com.nilo.veko5000.metainfo.xml
    share/icons/hicolor/scalable/apps/com.nilo.veko5000.svg share/icons/hicolor/48x48/apps/com.nilo.veko5000.png
    share/icons/hicolor/256x256/apps/com.nilo.veko5000.png lib/udev/rules.d/70-veko5000.rules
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
done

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
    # veko5000-hex keeps 2 for a HEX file that cannot be opened; its usage error is 64.
    expected=2
    [ "$program" = veko5000-hex ] && expected=64
    status=0
    as_user "$usr/bin/$program" --no-such-option > "$work/stdout" 2> "$work/err" || status=$?
    [ "$status" -eq "$expected" ] && [ ! -s "$work/stdout" ] && grep -q "^Usage: $program " "$work/err" ||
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
# The command-line tools read the program's folder, not one named after themselves.
as_user "$usr/bin/veko5000-history" --format csv > "$work/history.csv" 2> "$work/err" ||
    fail "veko5000-history exits $?: $(cat "$work/err")"
[ ! -e "$home/.local/share/veko5000-history" ] || fail "veko5000-history made a folder of its own"
[ -e "$folder/history.sqlite" ] || fail "no history.sqlite in $folder"
[ "$failures" -eq 0 ] && pass "the unpacked program keeps its files in $folder"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
