# The OpenDingux handhelds: MIPS32 release 1 with a 32-bit FPU, musl, and
# SDL 1.2 from the toolchain that scripts/opk builds (PELMORA_TOOLCHAIN,
# with musl/ and sdl/ inside). The compiler is the gcc driver set up for
# musl: it compiles the game's C++ and links no C++ runtime.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELMORA_TOOLCHAIN)
if(NOT PELMORA_TOOLCHAIN)
  message(FATAL_ERROR "set PELMORA_TOOLCHAIN to the toolchain that scripts/opk builds")
endif()
set(CMAKE_C_COMPILER ${PELMORA_TOOLCHAIN}/musl/bin/cc)
set(CMAKE_CXX_COMPILER ${PELMORA_TOOLCHAIN}/musl/bin/cc)
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti")
set(CMAKE_FIND_ROOT_PATH ${PELMORA_TOOLCHAIN}/musl ${PELMORA_TOOLCHAIN}/sdl)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${PELMORA_TOOLCHAIN}/sdl/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
