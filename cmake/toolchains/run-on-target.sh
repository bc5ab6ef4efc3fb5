#!/bin/sh
# Runs a program built for the target: on the build machine through qemu-user with the
# sysroot's loader and libraries; inside the target's root itself (chroot, binfmt), where the
# sysroot's path does not exist, as it is.
#   run-on-target.sh QEMU SYSROOT PROGRAM [ARGS...]
qemu=$1 sysroot=$2
shift 2
[ -d "$sysroot/usr/lib" ] || exec "$@"
exec "$qemu" -L "$sysroot" "$@"
