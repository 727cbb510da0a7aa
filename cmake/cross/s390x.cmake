# SPDX-License-Identifier: MIT
# IBM Z, 64-bit big-endian; the tests run under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(egabrot_triplet s390x-linux-gnu)
set(egabrot_debarch s390x)
set(egabrot_multiarch s390x-linux-gnu)
set(egabrot_emulator qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
