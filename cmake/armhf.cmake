# 32-bit little-endian ARM handhelds with hardware floating point.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(PELMORA_TRIPLET arm-linux-gnueabihf)
set(PELMORA_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
