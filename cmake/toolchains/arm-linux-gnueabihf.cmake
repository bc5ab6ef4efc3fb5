# 32-bit ARM, hard float (Debian armhf).
#   cmake -S . -B build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake \
#     -DFUNSETUP_SYSROOT=/var/cache/funsetup-arm/armhf
set(CMAKE_SYSTEM_PROCESSOR arm)
set(FUNSETUP_TRIPLE arm-linux-gnueabihf)
set(FUNSETUP_DEB_ARCH armhf)
set(FUNSETUP_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
