# What both ARM toolchain files share: Debian's cross compiler for FUNSETUP_TRIPLE, a Debian
# root of the target's architecture as the sysroot (its headers, libraries, CMake packages and
# pkg-config .pc files), and qemu-user for running what the build made (test discovery).
# The sysroot comes from -DFUNSETUP_SYSROOT=... or the environment variable of that name;
# scripts/test-arm.sh makes one with mmdebstrap.
set(CMAKE_SYSTEM_NAME Linux)

if(NOT FUNSETUP_SYSROOT AND DEFINED ENV{FUNSETUP_SYSROOT})
  set(FUNSETUP_SYSROOT $ENV{FUNSETUP_SYSROOT})
endif()
if(NOT FUNSETUP_SYSROOT OR NOT EXISTS ${FUNSETUP_SYSROOT}/usr/lib/${FUNSETUP_TRIPLE})
  message(FATAL_ERROR "FUNSETUP_SYSROOT must name a Debian root of ${FUNSETUP_DEB_ARCH} "
    "(scripts/test-arm.sh ${FUNSETUP_DEB_ARCH} makes one), not '${FUNSETUP_SYSROOT}'")
endif()
# try_compile projects read this file again; they get the sysroot through the cache.
set(FUNSETUP_SYSROOT ${FUNSETUP_SYSROOT} CACHE PATH "Debian root of the target architecture")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FUNSETUP_SYSROOT)

set(CMAKE_C_COMPILER ${FUNSETUP_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${FUNSETUP_TRIPLE}-g++)
set(CMAKE_SYSROOT ${FUNSETUP_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The cross pkg-config: only the sysroot's .pc files, their paths moved into the sysroot.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${FUNSETUP_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
  "${FUNSETUP_SYSROOT}/usr/lib/${FUNSETUP_TRIPLE}/pkgconfig:${FUNSETUP_SYSROOT}/usr/lib/pkgconfig:${FUNSETUP_SYSROOT}/usr/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

# Programs the build runs (gtest_discover_tests lists each test binary's cases) go through
# qemu with the sysroot's loader and libraries; on the target itself they run as they are.
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_LIST_DIR}/run-on-target.sh ${FUNSETUP_QEMU} ${FUNSETUP_SYSROOT})
