# SPDX-License-Identifier: MIT
# Writes CHANGELOG.md's released versions as a Debian changelog, the form
# Debian's tools read from a package's changelog.gz:
#
#   cmake -DIN=CHANGELOG.md -DOUT=changelog -DMAINTAINER="Name <address>"
#         -P debian_changelog.cmake
#
# "## [1.2.3] - 2026-12-22" opens an entry, "### Added" becomes
# "  * Added:", a "- " item "    - " and its continuation lines follow it.
# The Unreleased section belongs to no package and is left out.
cmake_minimum_required(VERSION 3.20)

# The day of the week of a date, as RFC 5322 writes it (Sakamoto's method).
function(weekday year month day out)
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR index "${month} - 1")
    list(GET offsets ${index} offset)
    if(month LESS 3)
        math(EXPR year "${year} - 1")
    endif()
    math(EXPR dow "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
    set(names Sun Mon Tue Wed Thu Fri Sat)
    list(GET names ${dow} name)
    set(${out} ${name} PARENT_SCOPE)
endfunction()

set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
file(STRINGS ${IN} lines ENCODING UTF-8)
set(text "")
set(entry "") # the trailer line of the entry being written, empty outside one
foreach(line IN LISTS lines)
    if(line MATCHES "^## \\[([0-9][^]]*)\\] - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        if(entry)
            string(APPEND text "\n${entry}\n\n")
        endif()
        set(version ${CMAKE_MATCH_1})
        set(year ${CMAKE_MATCH_2})
        math(EXPR month "${CMAKE_MATCH_3}")
        math(EXPR day "${CMAKE_MATCH_4}")
        weekday(${year} ${month} ${day} dow)
        math(EXPR index "${month} - 1")
        list(GET months ${index} mon)
        string(APPEND text "egabrot (${version}) unstable; urgency=medium\n")
        set(entry " -- ${MAINTAINER}  ${dow}, ${day} ${mon} ${year} 00:00:00 +0000")
    elseif(line MATCHES "^## ")
        if(entry)
            string(APPEND text "\n${entry}\n\n")
        endif()
        set(entry "")
    elseif(NOT entry)
    elseif(line MATCHES "^### (.*)$")
        string(APPEND text "\n  * ${CMAKE_MATCH_1}:\n")
    elseif(line MATCHES "^- (.*)$")
        string(APPEND text "    - ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  +(.*)$")
        string(APPEND text "      ${CMAKE_MATCH_1}\n")
    endif()
endforeach()
if(entry)
    string(APPEND text "\n${entry}\n")
endif()
if(text STREQUAL "")
    message(FATAL_ERROR "${IN} has no released version (## [1.2.3] - YYYY-MM-DD)")
endif()
string(STRIP "${text}" text)
file(WRITE ${OUT} "${text}\n")
