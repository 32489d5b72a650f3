# 64-bit Windows (scripts/windows): Debian's MinGW-w64, against the SDL 1.2
# that scripts/windows builds, sdl12-compat over SDL2, in PELMORA_SDL_PREFIX
# (its sdl.pc names the import library of SDL.dll). The compiler's own
# runtime (libstdc++, libgcc, winpthreads) is linked in, so that the game
# needs no DLL but SDL's and Windows' own, and no program carries the time
# it was linked.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELMORA_SDL_PREFIX)
if(NOT PELMORA_SDL_PREFIX)
  message(FATAL_ERROR "set PELMORA_SDL_PREFIX to the SDL that scripts/windows builds")
endif()
set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${PELMORA_SDL_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
set(ENV{PKG_CONFIG_LIBDIR} ${PELMORA_SDL_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
