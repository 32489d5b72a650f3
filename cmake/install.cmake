# Installing Pelmora: `cmake --install` into a prefix, which the Debian
# package's rules (debian/) call too.
#
# Into /usr, where a distribution's package puts it, the game follows
# Debian's layout for games: the launcher in games/, the game in
# lib/games/pelmora/, its data in share/games/pelmora/. Into any other
# prefix (~/.local, /usr/local, /opt/pelmora): bin/, libexec/pelmora/ and
# share/pelmora/. The choice is made when installing, so that one build
# installs into either. PELMORA_GAMES_LAYOUT=ON or OFF fixes it.
include(GNUInstallDirs)

set(PELMORA_GAMES_LAYOUT AUTO CACHE STRING "Debian's games layout: AUTO (for /usr), ON or OFF")
set(PELMORA_HOMEPAGE "https://pelmora.example.org" CACHE STRING
    "The game's web home, where the metadata's screenshots are found")
set(PELMORA_APPSTREAM_ID "org.example.Pelmora" CACHE STRING "The game's AppStream component id")
set(PELMORA_CONTACT "The Pelmora developers <pelmora@example.org>" CACHE STRING
    "The package's maintainer, as debian/changelog names it")

# Debian keeps sdl12-compat (SDL 1.2 over SDL2) in a folder of its own
# beside classic SDL 1.2; the launcher plays on it where it is installed.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(PELMORA_COMPAT_DEFAULT /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/sdl12-compat)
else()
  set(PELMORA_COMPAT_DEFAULT "")
endif()
set(PELMORA_SDL12_COMPAT_DIR "${PELMORA_COMPAT_DEFAULT}" CACHE PATH
    "Where sdl12-compat is installed beside classic SDL 1.2 (empty: the launcher never looks)")

find_program(PELMORA_GZIP gzip REQUIRED)
set(PELMORA_DIST ${CMAKE_BINARY_DIR}/dist)
include(cmake/news.cmake)
configure_file(dist/pelmora.metainfo.xml.in ${PELMORA_DIST}/${PELMORA_APPSTREAM_ID}.metainfo.xml @ONLY)
# What debian/changelog must say, made from NEWS.md; the tests compare the two.
file(CONFIGURE OUTPUT ${PELMORA_DIST}/changelog.Debian CONTENT "${PELMORA_DEBIAN_CHANGELOG}" @ONLY)
# The manual page is kept compressed, without a time stamp in the archive,
# so the same sources give the same bytes.
add_custom_command(OUTPUT ${PELMORA_DIST}/pelmora.6.gz
  COMMAND ${PELMORA_GZIP} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/dist/pelmora.6 > ${PELMORA_DIST}/pelmora.6.gz
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dist/pelmora.6 VERBATIM)
add_custom_target(pelmora_dist ALL DEPENDS ${PELMORA_DIST}/pelmora.6.gz)

# The layout, chosen at install time, and the launcher that knows it.
install(CODE "
  set(PELMORA_GAMES_LAYOUT \"${PELMORA_GAMES_LAYOUT}\")
  set(PELMORA_VERSION \"${PROJECT_VERSION}\")
  set(PELMORA_SDL12_COMPAT_DIR \"${PELMORA_SDL12_COMPAT_DIR}\")
  if(PELMORA_GAMES_LAYOUT STREQUAL AUTO)
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(PELMORA_GAMES_LAYOUT ON)
    else()
      set(PELMORA_GAMES_LAYOUT OFF)
    endif()
  endif()
  if(PELMORA_GAMES_LAYOUT)
    set(PELMORA_LAUNCHER_DIR games)
    set(PELMORA_GAME_DIR lib/games/pelmora)
    set(PELMORA_SHARE_DIR share/games/pelmora)
  else()
    set(PELMORA_LAUNCHER_DIR \"${CMAKE_INSTALL_BINDIR}\")
    set(PELMORA_GAME_DIR \"${CMAKE_INSTALL_LIBEXECDIR}/pelmora\")
    set(PELMORA_SHARE_DIR \"${CMAKE_INSTALL_DATADIR}/pelmora\")
  endif()
  file(RELATIVE_PATH PELMORA_GAME_FROM_LAUNCHER /p/\${PELMORA_LAUNCHER_DIR} /p/\${PELMORA_GAME_DIR}/pelmora)
  file(RELATIVE_PATH PELMORA_DATA_FROM_LAUNCHER /p/\${PELMORA_LAUNCHER_DIR} /p/\${PELMORA_SHARE_DIR})
  file(READ \"${CMAKE_CURRENT_SOURCE_DIR}/shell/pelmora.sh.in\" launcher)
  string(CONFIGURE \"\${launcher}\" launcher @ONLY)
  set(PELMORA_LAUNCHER \"${CMAKE_BINARY_DIR}/launcher/\${PELMORA_LAUNCHER_DIR}/pelmora\")
  file(WRITE \"\${PELMORA_LAUNCHER}\" \"\${launcher}\")
  file(INSTALL \"\${PELMORA_LAUNCHER}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${PELMORA_LAUNCHER_DIR}\"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
")
install(TARGETS pelmora RUNTIME DESTINATION "\${PELMORA_GAME_DIR}")
install(FILES ${PELMORA_BITMAPS} DESTINATION "\${PELMORA_SHARE_DIR}/PelmoraData")

# What puts it in the desktop's menu and software centre.
install(FILES dist/pelmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PELMORA_DIST}/${PELMORA_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS PELMORA_ICON_SIZES)
  install(FILES ${PELMORA_ICON_DIR}/pelmora-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pelmora.png)
endforeach()
install(FILES ${PELMORA_DIST}/pelmora.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The licence, but in the games layout, where the distribution's package
# installs its own copyright file and changelog (debian/).
install(CODE "
  if(NOT PELMORA_GAMES_LAYOUT)
    file(INSTALL \"${CMAKE_CURRENT_SOURCE_DIR}/LICENSE\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  endif()
")
