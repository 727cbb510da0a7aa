# SPDX-License-Identifier: MIT
# The files a Debian package wants in its documentation folder, made in the
# build tree: the machine-readable copyright file (from cmake/copyright.in
# and the licence texts, so they are written down once), CHANGELOG.md's
# releases as a Debian changelog (debian_changelog.cmake), and that and the
# man page gzipped as Debian installs them (-n: no name or time stamp in the
# header, so a rebuild gives the same bytes).

# A text as the body of a copyright file's paragraph: every line indented
# by one blank, an empty line written as " .".
function(egabrot_copyright_body text out)
    string(STRIP "${text}" text)
    string(REPLACE "\n" "\n " text " ${text}")
    string(REGEX REPLACE "\n [ \t]*\n" "\n .\n" text "${text}")
    # A second pass for empty lines that follow each other.
    string(REGEX REPLACE "\n [ \t]*\n" "\n .\n" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${CMAKE_SOURCE_DIR}/LICENSE mit)
# The MIT grant alone: from "Permission" to the line before the font's note.
string(FIND "${mit}" "Permission is hereby granted" mit_start)
string(FIND "${mit}" "\n\nThe 8x14 font" mit_end)
math(EXPR mit_length "${mit_end} - ${mit_start}")
string(SUBSTRING "${mit}" ${mit_start} ${mit_length} mit)
egabrot_copyright_body("${mit}" EGABROT_MIT_TEXT)
file(READ ${CMAKE_SOURCE_DIR}/LICENSES/OFL-1.1.txt ofl)
egabrot_copyright_body("${ofl}" EGABROT_OFL_TEXT)
configure_file(${CMAKE_SOURCE_DIR}/cmake/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright @ONLY)

find_program(EGABROT_GZIP gzip REQUIRED)
set(docs ${CMAKE_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${docs}/changelog
                   COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/CHANGELOG.md
                           -DOUT=${docs}/changelog "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}"
                           -P ${CMAKE_SOURCE_DIR}/cmake/debian_changelog.cmake
                   DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md
                           ${CMAKE_SOURCE_DIR}/cmake/debian_changelog.cmake
                   COMMENT "Writing CHANGELOG.md as a Debian changelog" VERBATIM)
set(egabrot_gzipped)
foreach(pair IN ITEMS "${docs}/changelog:changelog.gz"
                      "${CMAKE_SOURCE_DIR}/doc/egabrot.1:egabrot.1.gz")
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 target)
    add_custom_command(OUTPUT ${docs}/${target}
                       COMMAND ${EGABROT_GZIP} -9n -c ${source} > ${docs}/${target}
                       DEPENDS ${source}
                       COMMENT "Compressing ${target}")
    list(APPEND egabrot_gzipped ${docs}/${target})
endforeach()
add_custom_target(egabrot_docs ALL DEPENDS ${egabrot_gzipped})
