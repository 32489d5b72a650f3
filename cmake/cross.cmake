# Shared by the handheld toolchain files: a Debian cross compiler for
# PELMORA_TRIPLET, the target's libraries from a sysroot (PELMORA_SYSROOT,
# made by scripts/cross-test), and qemu to run what is built there.
set(CMAKE_SYSTEM_NAME Linux)
# CMake's own compiler checks read this file again, in projects of theirs.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELMORA_SYSROOT)
if(NOT PELMORA_SYSROOT)
  message(FATAL_ERROR "set PELMORA_SYSROOT to the target's sysroot")
endif()
set(CMAKE_C_COMPILER ${PELMORA_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PELMORA_TRIPLET}-g++)
set(CMAKE_SYSROOT ${PELMORA_SYSROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${PELMORA_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMORA_QEMU} -L ${PELMORA_SYSROOT})
# The target's pkg-config files, with their paths inside the sysroot.
set(ENV{PKG_CONFIG_LIBDIR}
    "${PELMORA_SYSROOT}/usr/lib/${PELMORA_TRIPLET}/pkgconfig:${PELMORA_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${PELMORA_SYSROOT})
