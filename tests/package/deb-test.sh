#!/usr/bin/env bash
# The Debian package as a player gets it: built from this tree with CPack, its desktop entry and
# AppStream metainfo passed by the distribution's validators, unpacked with dpkg -x into a
# temporary root (not /usr, and no source folder to fall back on) and started from another
# working directory. A headless run of the unpacked game must give the build tree's hash.
#
#   deb-test.sh BUILD_DIR SOURCE_DIR [libraries|fonts-only]
#
# fonts-only: the package of a sanitizer tree, whose Depends lists no libraries.
set -euo pipefail

build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
expect=${3:-libraries}
work=$(mktemp -d "${TMPDIR:-/tmp}/bb-deb-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "deb-test: $*" >&2; exit 1; }
unset BOUNCEBACK_RESOURCES BOUNCEBACK_TOOLS

cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

# The package's control fields: the version is the game's, and the dependencies name the Debian
# packages of the libraries the game links, plus its font.
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
needed=(fonts-dejavu-core)
if [ "$expect" = libraries ]; then
    needed+=(libsdl2-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 libbox2d2 libcurl4 libsqlite3-0
             libspdlog1.10 libssl3)
fi
for lib in "${needed[@]}"; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

root="$work/root"
dpkg -x "$deb" "$root"
app=com.bounceback.game
desktop-file-validate "$root/usr/share/applications/$app.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "the AppStream metainfo does not validate"; }
grep -q "version=\"$version\"" "$root/usr/share/metainfo/$app.metainfo.xml" ||
    fail "the metainfo's release is not version $version"
icon="$root/usr/share/icons/hicolor/256x256/apps/$app.png"
# A PNG's IHDR holds its width and height as 32-bit big-endian numbers at bytes 16 to 23.
[ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" = "0000010000000100" ] || fail "the icon is not 256x256"
[ -f "$root/usr/share/bounceback/Scenes/MainScene.json" ] || fail "the resources are not in usr/share/bounceback"
[ -x "$root/usr/libexec/bounceback/simulate-plot" ] || fail "the plotter is not in usr/libexec/bounceback"

game="$root/usr/bin/bounceback"
# Nothing of the machine it was built on: the game's data is found from where it runs.
if grep -q -F "$source/resources" "$game"; then fail "the game has the sources' resources path $source/resources built in"; fi
[ "$("$game" --version)" = "bounceback $version" ] || fail "--version says '$("$game" --version)', the package $version"

mkdir -p "$work/elsewhere"
hash_of() { grep -o '"hash":"[0-9a-f]*"' "$1" | head -1; }
(cd "$work/elsewhere" &&
    "$game" --headless --frames 600 --summary --data-dir "$work/data-unpacked" >"$work/unpacked.out" 2>"$work/unpacked.err") ||
    { cat "$work/unpacked.err" >&2; fail "the unpacked game did not run"; }
(cd "$work/elsewhere" &&
    "$build/bounceback" --headless --frames 600 --summary --data-dir "$work/data-build" >"$work/build.out" 2>"$work/build.err") ||
    { cat "$work/build.err" >&2; fail "the build tree's game did not run"; }
unpacked=$(hash_of "$work/unpacked.out")
built=$(hash_of "$work/build.out")
[ -n "$built" ] || fail "no hash in the build tree's summary: $(cat "$work/build.out")"
[ "$unpacked" = "$built" ] || fail "the unpacked game's $unpacked differs from the build tree's $built"
grep -q '"frames":600' "$work/unpacked.out" || fail "the unpacked game did not play 600 frames: $(cat "$work/unpacked.out")"

# The game alone, without its data beside it, says where it looked and stops.
mkdir -p "$work/lone/bin"
cp "$game" "$work/lone/bin/"
status=0
(cd "$work/elsewhere" && "$work/lone/bin/bounceback" --headless --frames 10 --data-dir "$work/data-lone" \
    >/dev/null 2>"$work/lone.err") || status=$?
[ "$status" -eq 1 ] || fail "the game without its data exited $status, not 1"
grep -q "$work/lone/share/bounceback" "$work/lone.err" || fail "no line naming where the data was looked for: $(cat "$work/lone.err")"
# ... and BOUNCEBACK_RESOURCES tells it where the data is.
(cd "$work/elsewhere" && BOUNCEBACK_RESOURCES="$root/usr/share/bounceback" "$work/lone/bin/bounceback" --headless \
    --frames 600 --summary --data-dir "$work/data-override" >"$work/override.out" 2>/dev/null) ||
    fail "the game with BOUNCEBACK_RESOURCES did not run"
[ "$(hash_of "$work/override.out")" = "$built" ] || fail "BOUNCEBACK_RESOURCES gave $(hash_of "$work/override.out"), not $built"

echo "deb-test: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB), validated, unpacked and run from elsewhere: $built"
