# SPDX-License-Identifier: MIT
# 32-bit x86 with the x87 unit's default math (FLT_EVAL_METHOD 2) and no __int128;
# its programs run natively on x86-64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(egabrot_triplet i686-linux-gnu)
set(egabrot_debarch i386)
set(egabrot_multiarch i386-linux-gnu)
set(egabrot_emulator "")
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
