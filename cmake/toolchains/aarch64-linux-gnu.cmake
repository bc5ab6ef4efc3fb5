# 64-bit ARM (Debian arm64).
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
#     -DFUNSETUP_SYSROOT=/var/cache/funsetup-arm/arm64
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(FUNSETUP_TRIPLE aarch64-linux-gnu)
set(FUNSETUP_DEB_ARCH arm64)
set(FUNSETUP_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
