#!/bin/sh
# Runs a program built for the target: inside the target's root (chroot, binfmt) as it is, on
# the build machine through qemu-user with the sysroot's loader and libraries.
#   run-on-target.sh QEMU SYSROOT PROGRAM [ARGS...]
qemu=$1 sysroot=$2
shift 2
case "$qemu:$(uname -m)" in
  qemu-arm-static:arm*|qemu-aarch64-static:aarch64) exec "$@" ;;
esac
exec "$qemu" -L "$sysroot" "$@"
