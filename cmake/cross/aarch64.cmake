# SPDX-License-Identifier: MIT
# 64-bit ARM, little-endian; the tests run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(egabrot_triplet aarch64-linux-gnu)
set(egabrot_debarch arm64)
set(egabrot_multiarch aarch64-linux-gnu)
set(egabrot_emulator qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
