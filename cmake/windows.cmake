# The game as Windows expects a program: a GUI program (no console window)
# entered by the Windows seam (shell/platform_windows.cpp), with its icon,
# its version and its manifest as resources (windows/pelmora.rc.in).
enable_language(RC)
find_program(PELMORA_ICOTOOL icotool REQUIRED)

# The icon: the desktop's pictures, 16 to 256 pixels, in one .ico; the
# largest kept as PNG, as Windows reads it since Vista.
set(PELMORA_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
set(PELMORA_ICO ${PELMORA_WINDOWS_DIR}/pelmora.ico)
set(PELMORA_ICO_PICTURES "")
foreach(size IN LISTS PELMORA_ICON_SIZES)
  if(size EQUAL 256)
    list(APPEND PELMORA_ICO_PICTURES --raw=${PELMORA_ICON_DIR}/pelmora-${size}.png)
  else()
    list(APPEND PELMORA_ICO_PICTURES ${PELMORA_ICON_DIR}/pelmora-${size}.png)
  endif()
endforeach()
add_custom_command(OUTPUT ${PELMORA_ICO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PELMORA_WINDOWS_DIR}
  COMMAND ${PELMORA_ICOTOOL} --create --output=${PELMORA_ICO} ${PELMORA_ICO_PICTURES}
  DEPENDS pelmora_data ${PELMORA_ICONS}
  COMMENT "Assembling the Windows icon" VERBATIM)
add_custom_target(pelmora_ico DEPENDS ${PELMORA_ICO})

# The copyright's year and holder, as LICENSE has them.
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE PELMORA_COPYRIGHT REGEX "^Copyright ")
string(REPLACE "Copyright (c)" "Copyright \\251" PELMORA_COPYRIGHT "${PELMORA_COPYRIGHT}")
set(PELMORA_MANIFEST ${CMAKE_SOURCE_DIR}/windows/pelmora.manifest)
configure_file(windows/pelmora.rc.in ${PELMORA_WINDOWS_DIR}/pelmora.rc @ONLY)
set_source_files_properties(${PELMORA_WINDOWS_DIR}/pelmora.rc PROPERTIES
  OBJECT_DEPENDS "${PELMORA_ICO};${PELMORA_MANIFEST}")

target_sources(pelmora PRIVATE shell/platform_windows.cpp ${PELMORA_WINDOWS_DIR}/pelmora.rc)
# The linker orders the imports by the paths of their libraries: SDL.dll's
# is taken from the build's own folder by a path that is the same in any
# folder (not the whole path pkg-config's target gives), so that every
# build imports in the same order; named as the static link looks for it.
file(COPY_FILE ${PELMORA_SDL_PREFIX}/lib/libSDL.dll.a ${CMAKE_BINARY_DIR}/libSDL.a ONLY_IF_DIFFERENT)
set_target_properties(PkgConfig::SDL PROPERTIES INTERFACE_LINK_LIBRARIES -lSDL)
target_link_options(pelmora PRIVATE -L.)
# The seed's clock_gettime comes from winpthreads, linked in as the rest of
# the compiler's runtime.
target_link_libraries(pelmora PRIVATE winpthread)
add_dependencies(pelmora pelmora_ico)
set_target_properties(pelmora PROPERTIES WIN32_EXECUTABLE ON OUTPUT_NAME pelmora)
