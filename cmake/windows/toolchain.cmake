# SPDX-License-Identifier: MIT
# 64-bit Windows with Debian's MinGW-w64 cross compiler, the posix thread
# model (std::thread; the win32 model has none). SDL2 and GoogleTest are
# built for it by scripts/windows.sh into build-win/root; zlib is Debian's
# libz-mingw-w64-dev. Programs are linked statically, so they need only the
# system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(EGABROT_WINDOWS_ROOT "${CMAKE_CURRENT_LIST_DIR}/../../build-win/root"
    CACHE PATH "SDL2 and GoogleTest built for Windows (scripts/windows.sh)")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${EGABROT_WINDOWS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# The tests run the programs under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# The tests are listed when ctest runs them, not at the build: building
# needs no wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
