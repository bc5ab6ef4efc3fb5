#!/usr/bin/env bash
# Builds and tests funsetup for an ARM head unit, as root:
#   scripts/test-arm.sh armhf|arm64
# 1. makes (once; cached in $FUNSETUP_ARM_CACHE, default /var/cache/funsetup-arm/ARCH) a Debian 12
#    root of that architecture with mmdebstrap, and installs scripts/deps.sh's packages in it;
# 2. cross-builds the tree from this machine with that root as the sysroot (compiling under qemu
#    would be many times slower; every program the build and the tests run is still ARM);
# 3. runs the whole ctest inside the root through qemu-user (binfmt_misc), so the programs the
#    tests start (dbus-daemon, Xvfb, weston, sh) are ARM too; no test may be skipped;
# 4. builds the .deb for that architecture there (the package test is one of the ctest tests);
# 5. checks that the settings files funsetup-ctl writes there are byte-equal to this machine's.
# Mounts live in a mount namespace of the script's own; processes it left in the root are ended.
set -euo pipefail

# The whole script is read before it runs, so an edit of this file meanwhile changes nothing.
# shellcheck disable=SC2317  # cleanup and what it calls run from the EXIT trap
main() {
  arch=${1:-}
  case $arch in
    armhf) triple=arm-linux-gnueabihf qemu=qemu-arm ;;
    arm64) triple=aarch64-linux-gnu qemu=qemu-aarch64 ;;
    *) echo "usage: $0 armhf|arm64" >&2; exit 2 ;;
  esac
  [ "$(id -u)" -eq 0 ] || { echo "$0: needs root (mmdebstrap, chroot, binfmt_misc, loop mounts)" >&2; exit 1; }

  src=$(cd "$(dirname "$0")/.." && pwd)
  # Everything below runs in a private mount namespace: whatever way the script ends, its
  # mounts end with it and none shows outside.
  if [ -z "${FUNSETUP_ARM_NAMESPACE:-}" ]; then
    exec unshare --mount --propagation private env FUNSETUP_ARM_NAMESPACE=1 "$src/scripts/test-arm.sh" "$@"
  fi

  cache=${FUNSETUP_ARM_CACHE:-/var/cache/funsetup-arm}
  root=$cache/$arch
  build=$src/build/arm-$arch
  ref=$src/build/arm-ref
  jobs=${FUNSETUP_ARM_JOBS:-$(nproc)}
  start=$(date +%s)
  step_start=$start
  step() {
    local now
    now=$(date +%s)
    [ -z "${step_name:-}" ] || echo "== $arch: $step_name took $((now - step_start)) s"
    step_name=$1 step_start=$now
    [ -z "$step_name" ] || echo "== $arch: $step_name"
  }

  # The processes left in the root (a daemon a test did not stop), ended by their ids.
  end_root_processes() {
    local p
    for p in /proc/[0-9]*; do
      if [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ]; then kill -9 "${p#/proc/}" 2>/dev/null || true; fi
    done
  }
  cleanup() {
    end_root_processes
    # The namespace takes the mounts with it; unmounting here too leaves the root as it was
    # for whoever looks at it while a process of ours is still ending.
    umount -R "$root$root" "$root$src" "$root/tmp" "$root/run" "$root/dev" "$root/sys" "$root/proc" 2>/dev/null || true
    [ -z "${work:-}" ] || rm -rf "$work"
  }
  trap cleanup EXIT

  step "host packages"
  host_packages=(qemu-user-static mmdebstrap arch-test "crossbuild-essential-$arch" xfsprogs)
  missing=()
  for p in "${host_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  "$src/scripts/deps.sh"

  step "binfmt_misc"
  [ -e /proc/sys/fs/binfmt_misc/register ] || mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  # F: the kernel holds the interpreter open, so it works inside the root without a copy there.
  [ -e "/proc/sys/fs/binfmt_misc/$qemu" ] || cat "/usr/lib/binfmt.d/$qemu.conf" >/proc/sys/fs/binfmt_misc/register
  grep -q '^enabled' "/proc/sys/fs/binfmt_misc/$qemu" || { echo "binfmt_misc: $qemu is not enabled" >&2; exit 1; }
  grep -q '^flags: .*F' "/proc/sys/fs/binfmt_misc/$qemu" ||
    { echo "binfmt_misc: $qemu is registered without F; the root has no interpreter of its own" >&2; exit 1; }

  step "Debian 12 root for $arch"
  mkdir -p "$cache"
  exec 9>"$cache/$arch.lock"
  flock 9  # another run for this architecture waits rather than sharing the root
  if [ ! -e "$root/.funsetup-root" ]; then
    rm -rf "$root.tmp"
    mmdebstrap --arch="$arch" --variant=apt --include=ca-certificates bookworm "$root.tmp" \
      "deb http://deb.debian.org/debian bookworm main" \
      "deb http://deb.debian.org/debian bookworm-updates main" \
      "deb http://deb.debian.org/debian-security bookworm-security main"
    touch "$root.tmp/.funsetup-root"
    mv "$root.tmp" "$root"
  fi

  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/tmp"
  mount -t tmpfs tmpfs "$root/run"
  mkdir -p "$root$src" "$root$root"
  mount --bind "$src" "$root$src"
  # The sysroot's path leads to the root inside it as well: the build tree names files there
  # (CMake packages, .pc files), and a cpack run inside must find them to leave the tree as it is.
  mount --bind "$root" "$root$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TMPDIR=/tmp \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
  }

  step "project packages in the root (scripts/deps.sh)"
  # A maintainer script under qemu has been seen to fail once and pass when run again.
  in_root "$src/scripts/deps.sh" || { in_root dpkg --configure -a && in_root "$src/scripts/deps.sh"; }

  step "cross build"
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUNSETUP_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchains/$triple.cmake" -DFUNSETUP_SYSROOT="$root" >/dev/null
  cmake --build "$build" -j"$jobs" >"$build/build.log" 2>&1 || { tail -50 "$build/build.log" >&2; exit 1; }
  (cd "$build/bin" && file funsetup mcu-transfer funsetup-ctl funsetup-areacode libfunsetup-screen.so libAreaCode.so)

  step "ctest in the $arch root"
  status=0
  in_root ctest --test-dir "$build" -j"$jobs" --timeout 300 --output-on-failure >"$build/ctest.log" 2>&1 || status=$?
  grep -E "tests passed|tests failed|Total Test time" "$build/ctest.log" || true
  if [ "$status" -ne 0 ]; then
    sed -n '/The following tests FAILED/,$p' "$build/ctest.log" >&2
    exit 1
  fi
  if grep -qE '\*\*\*Skipped|Not Run' "$build/ctest.log"; then
    grep -E '\*\*\*Skipped|Not Run' "$build/ctest.log" >&2
    echo "$arch: tests were skipped" >&2
    exit 1
  fi

  step "package"
  rm -rf "$build/packages"
  in_root sh -c "cd '$build' && cpack -G DEB --config '$build/CPackConfig.cmake'" >"$build/cpack.log" 2>&1 ||
    { cat "$build/cpack.log" >&2; exit 1; }
  deb=$(ls "$build"/packages/*.deb)
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || { echo "$deb is not labelled $arch" >&2; exit 1; }
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"

  step "settings files equal to amd64's"
  # One amd64 build for both architectures; a run for the other one may be making it now.
  (
    flock 8
    cmake -S "$src" -B "$ref" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$ref" -j"$jobs" --target funsetup-ctl >"$ref.log" 2>&1 || { tail -30 "$ref.log" >&2; exit 1; }
  ) 8>"$ref.lock"
  work=$(mktemp -d "$build/settings-check.XXXXXX")
  sets=("defaults --yes" "set usb=on navi=off radio=off" "set tv_source=dvb byte.84=255 byte.0=7" "set bluetooth=off")
  for s in "${sets[@]}"; do
    # shellcheck disable=SC2086  # each entry is a command with its operands
    "$ref/bin/funsetup-ctl" --root "$work/amd64" $s >/dev/null
    # shellcheck disable=SC2086
    in_root "$build/bin/funsetup-ctl" --root "$work/$arch" $s >/dev/null
    for f in Settings.ini Settings.ini.bak; do
      cmp "$work/amd64/NandFlash/VAQFuns/$f" "$work/$arch/NandFlash/VAQFuns/$f" ||
        { echo "$f differs between amd64 and $arch after: $s" >&2; exit 1; }
    done
  done
  echo "Settings.ini and Settings.ini.bak byte-equal to amd64's after each of ${#sets[@]} commands"

  step ""
  echo "== $arch: all done in $(($(date +%s) - start)) s"
}

main "$@"; exit
