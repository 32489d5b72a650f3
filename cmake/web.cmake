# The web page (scripts/web): the game as WebAssembly, its pauses yielding
# to the browser (ASYNCIFY), its bitmaps in a data file of their own beside
# the page that is loaded before the game starts and decoded by the game as
# it loads them (stb_image), so that a damaged one fails there as on a
# desktop; and the page itself, web/index.html.
# The pauses are reached by direct calls alone (the loop, a move, a removal,
# to PlatformDelay), so the calls through pointers are left as they are:
# otherwise every function behind one would carry the code that unwinds and
# rewinds it: a third more wasm, and stb_image's stbi__load_main grown to
# 82 KB, on which WebKit's optimizing compiler then spent 17 s of a core at
# every page load.
target_link_options(pelmora PRIVATE
  -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT -sEXIT_RUNTIME=1 -sENVIRONMENT=web -sINITIAL_MEMORY=16MB -sSTB_IMAGE=1
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_stbi_load,_stbi_load_from_memory,_stbi_image_free
  "SHELL:--preload-file ${PELMORA_DATA_DIR}@/PelmoraData")
set_target_properties(pelmora PROPERTIES SUFFIX .js LINK_DEPENDS "${PELMORA_BITMAPS}")
configure_file(web/index.html ${PELMORA_RUN_DIR}/index.html COPYONLY)
# Emscripten's packager names the data with a random id, which would make
# every build of the same sources a new one to the page's cache: it is
# named by the data's own hash instead.
add_custom_command(TARGET pelmora POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DPELMORA_JS=${PELMORA_RUN_DIR}/pelmora.js -DPELMORA_DATA=${PELMORA_RUN_DIR}/pelmora.data
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web_data_id.cmake
  VERBATIM)
