# Run after the web page's link (cmake -P): names the data file that
# pelmora.js loads by an id made of the data's SHA-256, in place of the
# random one Emscripten's packager wrote, so that the same sources give
# the same pelmora.js.
file(SHA256 ${PELMORA_DATA} hash)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5" id "${hash}")
file(READ ${PELMORA_JS} js)
if(NOT js MATCHES "\"package_uuid\":\"[0-9a-f-]+\"")
  message(FATAL_ERROR "${PELMORA_JS} names its data by no package_uuid")
endif()
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${id}\"" js "${js}")
file(WRITE ${PELMORA_JS} "${js}")
