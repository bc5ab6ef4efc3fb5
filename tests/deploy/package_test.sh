#!/usr/bin/env bash
# Builds the Debian package from this build tree, unpacks it into a temporary
# folder and runs the unpacked programs there: each answers --version with the
# project's version, and the dialog renders its first screen with its screen module
# and the AreaCode library found beside it in the package's private folder.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/out"
(cd "$work/out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/out/packages/*.deb)
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2.0-0' || fail "Depends lacks SDL2: $(dpkg-deb -f "$deb" Depends)"
dpkg -x "$deb" "$work/unit"
private=$work/unit/usr/lib/funsetup
[ -f "$private/libAreaCode.so" ] || fail "no libAreaCode.so in $private"
[ -f "$private/libfunsetup-screen.so" ] || fail "no libfunsetup-screen.so in $private"

for link in "$work"/unit/usr/bin/*; do
  name=$(basename "$link")
  [ "$(readlink -f "$link")" = "$private/$name" ] || fail "$link does not lead to $private/$name"
  out=$("$link" --version) || fail "$name --version exited with $?"
  [ "$out" = "$name $version" ] || fail "$name --version said '$out', not '$name $version'"
done
for program in funsetup mcu-transfer funsetup-ctl; do
  [ -x "$work/unit/usr/bin/$program" ] || fail "no bin/$program"
done
[ ! -e "$work/unit/usr/bin/funsetup-areacode" ] || fail "the keypad's helper is linked into bin/"
helper=$("$private/funsetup-areacode" --version) || fail "funsetup-areacode --version exited with $?"
[ "$helper" = "funsetup-areacode $version" ] || fail "funsetup-areacode --version said '$helper'"

# No display, no bus: the dialog writes its first screen and says where its libraries come from.
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS XDG_STATE_HOME="$work/state" \
  XDG_RUNTIME_DIR="$work" "$work/unit/usr/bin/funsetup" --root "$work/device" --screenshot "$work/first.png" \
  2>"$work/dialog.err" || { cat "$work/dialog.err" >&2; fail "the unpacked dialog exited with $?"; }
[ -s "$work/first.png" ] || fail "no first screen"
grep -q "^funsetup $version on $work/device; libraries from $private\$" "$work/dialog.err" ||
  { cat "$work/dialog.err" >&2; fail "the dialog does not take its libraries from $private"; }
echo "package $(basename "$deb"): $(dpkg-deb -c "$deb" | wc -l) entries, programs and library run from $private"
