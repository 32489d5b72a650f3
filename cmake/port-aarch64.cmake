# The ARM64 handhelds' PortMaster port (scripts/port): clang for
# aarch64 against a Debian 11 sysroot (PELMORA_SYSROOT), so that what it
# links needs no glibc newer than the oldest firmware's (2.30), with the
# C++ runtime and libgcc linked in.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELMORA_SYSROOT)
if(NOT PELMORA_SYSROOT)
  message(FATAL_ERROR "set PELMORA_SYSROOT to the Debian 11 arm64 sysroot that scripts/port makes")
endif()
set(triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${triplet})
set(CMAKE_CXX_COMPILER_TARGET ${triplet})
# The handhelds' cores (Cortex-A35, A53, A55) all run ARMv8.0-A.
set(CMAKE_C_FLAGS_INIT "-march=armv8-a")
set(CMAKE_CXX_FLAGS_INIT "-march=armv8-a")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -static-libstdc++ -static-libgcc")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -static-libgcc")
set(CMAKE_SYSROOT ${PELMORA_SYSROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR}
    "${PELMORA_SYSROOT}/usr/lib/${triplet}/pkgconfig:${PELMORA_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${PELMORA_SYSROOT})
