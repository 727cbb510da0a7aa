# SPDX-License-Identifier: MIT
# 32-bit ARM, hard float, no __int128; the tests run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(egabrot_triplet arm-linux-gnueabihf)
set(egabrot_debarch armhf)
set(egabrot_multiarch arm-linux-gnueabihf)
set(egabrot_emulator qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
