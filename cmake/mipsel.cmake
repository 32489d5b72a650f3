# 32-bit little-endian MIPS handhelds.
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(PELMORA_TRIPLET mipsel-linux-gnu)
set(PELMORA_QEMU qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
