# SPDX-License-Identifier: MIT
# What the cross toolchain files share. Each sets, then includes this file:
#   egabrot_triplet   the GNU triplet of Debian's cross compiler (g++-TRIPLET)
#   egabrot_debarch   the Debian architecture whose packages give zlib and GoogleTest
#   egabrot_multiarch the library folder of that architecture (/usr/lib/MULTIARCH)
#   egabrot_emulator  how to run the target's programs here (empty: natively)
# The target's zlib and GoogleTest are those Debian packages unpacked, not
# installed, by scripts/deps.sh --test into build-cross/root/ARCH (so that no
# foreign C library has to match this machine's). Programs are linked
# statically, so qemu-user runs them without the target's shared libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${egabrot_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${egabrot_multiarch})

set(EGABROT_CROSS_ROOT "${CMAKE_CURRENT_LIST_DIR}/../../build-cross/root/${egabrot_debarch}"
    CACHE PATH "The target's zlib and GoogleTest, unpacked from its Debian packages")
set(CMAKE_FIND_ROOT_PATH ${EGABROT_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
if(egabrot_emulator)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${egabrot_emulator})
endif()
