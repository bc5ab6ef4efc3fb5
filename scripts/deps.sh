#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# As root it installs what is missing; otherwise it prints the command and stops.
set -euo pipefail

packages=(
  cmake g++ make pkg-config clang libclang-rt-14-dev dpkg-dev file
  googletest libgtest-dev xfsprogs mount
  libsystemd-dev dbus-daemon dbus-bin
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libpng-dev fonts-wqy-microhei
  xvfb xdotool procps libx11-dev libwayland-dev weston libegl1 libgl1-mesa-dri
  # The kiosk test (cage needs Xwayland to start; grim reads its screen) and the package test.
  cage xwayland grim libegl-mesa0 lintian systemd help2man man-db
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
