#!/usr/bin/env bash
# Builds the Debian package from this build tree, unpacks it into a temporary
# folder and runs the unpacked programs there: each answers --version with the
# project's version, and the dialog renders its first screen with its screen module
# and the AreaCode library found beside it in the package's private folder, and shows
# it on Wayland (cage and Weston's kiosk shell, through KIOSK_TESTS). The package passes
# lintian, its units meet their exposure goals, its manual pages and completion work.
# As root it is also installed and purged: what the scripts make, and what a purge keeps.
#   package_test.sh BUILD_DIR VERSION [KIOSK_TESTS]
set -euo pipefail
build=$1
version=$2
kiosk_tests=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
have() { command -v "$1" >/dev/null 2>&1; }

mkdir -p "$work/out"
(cd "$work/out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/out/packages/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
# The libraries found by shlibdeps, and what the services and the screen need beyond them.
for need in libsdl2-2.0-0 dbus-daemon cage xwayland libegl1 libegl-mesa0 libgl1-mesa-dri systemd; do
  printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$need\( \|$\)" || fail "Depends lacks $need: $depends"
done
dpkg-deb -x "$deb" "$work/unit"
# The kiosk's user reaches the unpacked program.
chmod 755 "$work"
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
# mcu-transfer.service alone starts the transfer process: the bus has no service file to start a second.
[ ! -e "$work/unit/usr/share/funsetup/bus-services" ] || fail "the bus still has a service file for mcu-transfer"
grep -q '<servicedir>' "$work/unit/usr/share/funsetup/funsetup-bus.conf" && fail "the bus policy names a service folder"

# No display, no bus: the dialog writes its first screen and says where its libraries come from.
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS XDG_STATE_HOME="$work/state" \
  XDG_RUNTIME_DIR="$work" "$work/unit/usr/bin/funsetup" --root "$work/device" --screenshot "$work/first.png" \
  2>"$work/dialog.err" || { cat "$work/dialog.err" >&2; fail "the unpacked dialog exited with $?"; }
[ -s "$work/first.png" ] || fail "no first screen"
grep -q "^funsetup $version on $work/device; libraries from $private\$" "$work/dialog.err" ||
  { cat "$work/dialog.err" >&2; fail "the dialog does not take its libraries from $private"; }

# Changelog and copyright where Debian looks; the changelog's latest entry is this version.
doc=$work/unit/usr/share/doc/funsetup
[ -s "$doc/copyright" ] || fail "no copyright file"
top=$(zcat "$doc/changelog.gz" | head -1)
[[ $top == "funsetup ($version) "* ]] || fail "the changelog's latest entry is '$top', not version $version"

# lintian: no error and no warning. A warning that is right for this package would be
# explained in deploy/ and overridden there; none is today.
if have lintian; then
  lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1 || { cat "$work/lintian.out" >&2; fail "lintian"; }
  grep -v "^running with root privileges" "$work/lintian.out" || true
else
  fail "lintian is not installed (scripts/deps.sh)"
fi

# Each unit's exposure by systemd's own measure, against its goal: the kiosk needs a seat,
# its devices and the display, the others nothing but the bus's socket.
units=$work/unit/usr/lib/systemd/system
for goal in funsetup-bus.service=2.0 mcu-transfer.service=2.0 funsetup.service=4.0; do
  unit=${goal%=*} limit=${goal#*=}
  line=$(systemd-analyze security --offline=yes "$units/$unit" 2>/dev/null | grep "Overall exposure level") ||
    fail "systemd-analyze security gave no figure for $unit"
  figure=$(sed -n 's/.*: \([0-9][0-9.]*\) .*/\1/p' <<<"$line")
  awk -v f="$figure" -v l="$limit" 'BEGIN { exit !(f <= l) }' || fail "$unit: exposure $figure, above $limit"
  echo "$unit: exposure $figure (at most $limit)"
done

# The manual pages: readable by man, without groff's complaints, each with its options.
for program in funsetup mcu-transfer funsetup-ctl; do
  page=$work/unit/usr/share/man/man1/$program.1.gz
  [ -f "$page" ] || fail "no manual page for $program"
  text=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l "$page" 2>"$work/man.err" | col -b) ||
    fail "man -l $page"
  [ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "man complains about $program.1"; }
  grep -q "^NAME" <<<"$text" || fail "$program.1 has no NAME"
  grep -q -- "--root" <<<"$text" || fail "$program.1 does not show --root from --help"
  # Defaults in the builder's home read as the reader's.
  ! zcat "$page" | grep -q 'nonexistenthome\|default: /[^ ]*/\.local' ||
    fail "$program.1 names a home folder: $(zcat "$page" | grep -m1 '\.local')"
done

# Completion of funsetup-ctl's commands and setting names, from the unpacked program's own help.
completion=$work/unit/usr/share/bash-completion/completions/funsetup-ctl
[ -f "$completion" ] || fail "no bash completion for funsetup-ctl"
complete_words() {
  bash -c 'source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _funsetup_ctl
           printf "%s\n" "${COMPREPLY[@]}"' "$completion" "$work/unit/usr/bin/funsetup-ctl" "$@" | sort | tr '\n' ' '
}
for case in "s|set show " "--json get us|usb " "set tv_|tv_source= " "mcu set fm|fm_sens= " \
            "--root /x m|machine-number mcu monitor "; do
  words=${case%|*} want=${case#*|}
  # shellcheck disable=SC2086
  got=$(complete_words $words)
  [ "$got" = "$want" ] || fail "completing 'funsetup-ctl $words' gave '$got', not '$want'"
done

# The dialog from the package on Wayland: in cage as an unprivileged user, and in Weston's kiosk shell.
if [ -n "$kiosk_tests" ]; then
  KIOSK_PROGRAM=$work/unit/usr/bin/funsetup "$kiosk_tests" --gtest_brief=1 >"$work/kiosk.log" 2>&1 ||
    { cat "$work/kiosk.log" >&2; fail "the unpacked dialog on Wayland"; }
  grep -q "SKIPPED" "$work/kiosk.log" && { cat "$work/kiosk.log" >&2; fail "a kiosk test was skipped"; }
  echo "the unpacked dialog shows on cage and Weston's kiosk shell"
fi

# Installed and purged, as root on a machine without the package: the scripts make the user and
# the folders, and a purge takes what they made but the unit's settings. One run at a time.
if [ "$(id -u)" -eq 0 ] && ! dpkg -s funsetup >/dev/null 2>&1; then
  lockdir=/run/lock
  [ -d $lockdir ] || lockdir=/tmp
  exec 9>"$lockdir/funsetup-package-test.lock"
  flock -w 200 9 || fail "another package test holds the install lock"
  state=/var/lib/funsetup
  [ ! -e $state ] || fail "$state exists before the package is installed"
  purge() { dpkg --purge funsetup >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "dpkg --purge"; }; }
  trap 'dpkg --purge funsetup >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  install() { dpkg -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg -i"; }; }

  install
  getent passwd funsetup >/dev/null || fail "no user funsetup after dpkg -i"
  getent group funsetup >/dev/null || fail "no group funsetup after dpkg -i"
  for folder in $state $state/device; do
    [ "$(stat -c '%U:%G %a' $folder)" = "funsetup:funsetup 750" ] ||
      fail "$folder is $(stat -c '%U:%G %a' $folder), not funsetup:funsetup 750"
  done
  systemd-analyze verify /lib/systemd/system/{funsetup-bus,mcu-transfer,funsetup}.service 2>"$work/verify.err" ||
    { cat "$work/verify.err" >&2; fail "systemd-analyze verify"; }
  # The docs' by-hand example, as the unit's user, now finds its device root.
  runuser -u funsetup -- /usr/bin/funsetup-ctl --root $state/device defaults --yes >/dev/null ||
    fail "funsetup-ctl defaults as the unit's user on the installed device root"

  # The unit's settings stay; the locks and the dialog's own state go; so the user stays too.
  runuser -u funsetup -- mkdir -p $state/.local/state/funsetup
  runuser -u funsetup -- touch $state/device/.funsetup.lock $state/.local/state/funsetup/first-screen.png
  purge
  [ -s $state/device/NandFlash/VAQFuns/Settings.ini ] || fail "a purge took the unit's settings"
  [ ! -e $state/device/.funsetup.lock ] || fail "a purge left the dialog's lock"
  [ ! -e $state/.local ] || fail "a purge left the dialog's state"
  getent passwd funsetup >/dev/null || fail "a purge removed the user that owns the kept settings"

  # With nothing of the unit's left, a purge takes all it made.
  install
  rm -rf $state/device/NandFlash $state/device/VAQFlash
  purge
  [ ! -e $state ] || fail "a purge left $state: $(ls -A $state)"
  ! getent passwd funsetup >/dev/null || fail "a purge left the user funsetup"
  ! getent group funsetup >/dev/null || fail "a purge left the group funsetup"
  echo "installed and purged: the user, group and folders made; the unit's settings kept, the rest taken"
fi
echo "package $(basename "$deb"): $(dpkg-deb -c "$deb" | wc -l) entries, programs and library run from $private"
