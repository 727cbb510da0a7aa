# SPDX-License-Identifier: MIT
# The Windows build (cmake/windows/toolchain.cmake): two programs from the
# same sources, both with the icon, the version and the manifest:
#   egabrot.exe   a GUI program: a double click opens the window and no
#                 console; started from a console, its messages go there
#   egabrotc.exe  a console program, for the command line: --headless
#                 scripts, --help, --version, and exit statuses a console or
#                 a batch file waits for
# and what `cpack` makes of them: egabrot-VERSION-win64.zip and the NSIS
# installer egabrot-VERSION-win64.exe (Program Files\egabrot, a Start-menu
# entry, an uninstaller; /S for silence).

string(REPLACE "." "," EGABROT_RC_COMMAS "${PROJECT_VERSION}.0")
set(EGABROT_RC_VERSION "${PROJECT_VERSION}.0")
set(EGABROT_ICO ${CMAKE_SOURCE_DIR}/host/desktop/icons/egabrot.ico)
set(EGABROT_MANIFEST ${CMAKE_BINARY_DIR}/generated/egabrot.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/egabrot.manifest ${EGABROT_MANIFEST} @ONLY)
foreach(program IN ITEMS egabrot egabrotc)
    set(EGABROT_RC_NAME ${program})
    if(program STREQUAL egabrot)
        set(EGABROT_RC_DESCRIPTION "egabrot, the Mandelbrot-set explorer")
    else()
        set(EGABROT_RC_DESCRIPTION "egabrot for the command line")
    endif()
    configure_file(${CMAKE_CURRENT_LIST_DIR}/egabrot.rc.in
                   ${CMAKE_BINARY_DIR}/generated/${program}.rc @ONLY)
endforeach()

target_sources(egabrot PRIVATE ${CMAKE_BINARY_DIR}/generated/egabrot.rc)
set_target_properties(egabrot PROPERTIES WIN32_EXECUTABLE TRUE)
add_executable(egabrot_console host/main.cpp host/host_switch.cpp
               ${CMAKE_BINARY_DIR}/generated/egabrotc.rc)
target_link_libraries(egabrot_console PRIVATE ${program_libs})
target_compile_definitions(egabrot_console PRIVATE
                           $<$<BOOL:${EGABROT_DESKTOP}>:EGABROT_HAVE_DESKTOP=1>)
set_target_properties(egabrot_console PROPERTIES OUTPUT_NAME egabrotc)
# Both are built with either, so that the tests always run the current one.
add_dependencies(egabrot egabrot_console)
set(egabrot_command_line egabrot_console)
set_property(SOURCE ${CMAKE_BINARY_DIR}/generated/egabrot.rc
             ${CMAKE_BINARY_DIR}/generated/egabrotc.rc APPEND PROPERTY OBJECT_DEPENDS
             ${EGABROT_ICO} ${EGABROT_MANIFEST})

# ---- What the zip and the installer hold: the programs, README, licences
# (the program's, and those of SDL2, zlib and the MinGW-w64 runtime linked
# into it) ----
install(TARGETS egabrot egabrot_console RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
set(egabrot_windows_licences
    ${CMAKE_SOURCE_DIR}/LICENSES/OFL-1.1.txt
    "${EGABROT_WINDOWS_ROOT}/share/licenses/SDL2/LICENSE.txt|SDL2.txt"
    "/usr/share/doc/libz-mingw-w64-dev/copyright|zlib.txt"
    "/usr/share/doc/mingw-w64-x86-64-dev/copyright|MinGW-w64.txt")
foreach(entry IN LISTS egabrot_windows_licences)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 file)
    list(LENGTH entry parts)
    if(parts EQUAL 2)
        list(GET entry 1 name)
    else()
        get_filename_component(name ${file} NAME)
    endif()
    if(EXISTS ${file})
        install(FILES ${file} DESTINATION LICENSES RENAME ${name})
    else()
        message(WARNING "egabrot: ${file} is missing; the packages lack its licence")
    endif()
endforeach()

set(CPACK_PACKAGE_NAME egabrot)
set(CPACK_PACKAGE_VENDOR "the egabrot developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME egabrot-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY egabrot)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY egabrot)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
# A 64-bit installer (NSIS makes a 32-bit one by default), into the 64-bit
# Program Files.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME egabrot)
set(CPACK_NSIS_DISPLAY_NAME "egabrot ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${EGABROT_ICO})
set(CPACK_NSIS_MUI_UNIICON ${EGABROT_ICO})
set(CPACK_NSIS_INSTALLED_ICON_NAME egabrot.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The Start menu's entry: egabrot.exe, named egabrot.
set(CPACK_PACKAGE_EXECUTABLES egabrot egabrot)
include(CPack)
