# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

# Fails unless every option that PROGRAM's --help lists is in its man page PAGE,
# both in its SYNOPSIS and in the rest of the page, and unless the SYNOPSIS names
# no option that the help does not list.
# Usage: cmake -DPROGRAM=path -DPAGE=path -P man_page_lists_help_options.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()
file(READ "${PAGE}" page)
string(REPLACE "\\-" "-" page "${page}")  # roff writes a minus as \-

# The option lines of the help: two spaces, the option names, two spaces, the text.
string(REPLACE "\n" ";" lines "${help}")
set(options)
foreach(line IN LISTS lines)
  if(line MATCHES "^  (-[^ ]*(, -[^ ]*| <[^>]*>)*)  ")
    string(REGEX MATCHALL "--?[A-Za-z0-9][A-Za-z0-9-]*" names "${CMAKE_MATCH_1}")
    list(APPEND options ${names})
  endif()
endforeach()
if(NOT "--help" IN_LIST options)
  message(FATAL_ERROR "no option list found in the help of ${PROGRAM}:\n${help}")
endif()

set(missing)
foreach(option IN LISTS options)
  if(NOT page MATCHES "(^|[^A-Za-z0-9-])${option}([^A-Za-z0-9-]|$)")
    list(APPEND missing "${option}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${PAGE} does not describe: ${missing}")
endif()

# The SYNOPSIS: the text from its .SH line to the next section's, without the
# font changes (\fB, \fR, ...) and with roff's unbreakable space as a space.
if(NOT page MATCHES "\n\\.SH SYNOPSIS\n(.*)")
  message(FATAL_ERROR "${PAGE} has no SYNOPSIS section")
endif()
set(synopsis "${CMAKE_MATCH_1}")
string(FIND "${synopsis}" "\n.SH " next)
if(next GREATER_EQUAL 0)
  string(SUBSTRING "${synopsis}" 0 ${next} synopsis)
endif()
string(REGEX REPLACE "\\\\f[BIRP]" "" synopsis "${synopsis}")
string(REPLACE "\\ " " " synopsis "${synopsis}")
set(missing)
foreach(option IN LISTS options)
  if(NOT synopsis MATCHES "(^|[^A-Za-z0-9-])${option}([^A-Za-z0-9-]|$)")
    list(APPEND missing "${option}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the SYNOPSIS of ${PAGE} lacks: ${missing}")
endif()
# An option is a word that begins with a dash after a space, a bracket or a bar
# (not the dash inside tavrix-scan); brackets would hide the list's separators.
string(REGEX REPLACE "[][|\n]" " " words "${synopsis}")
string(REGEX MATCHALL " --?[A-Za-z0-9][A-Za-z0-9-]*" named " ${words}")
set(unknown)
foreach(word IN LISTS named)
  string(STRIP "${word}" word)
  if(NOT word IN_LIST options)
    list(APPEND unknown "${word}")
  endif()
endforeach()
if(unknown)
  message(FATAL_ERROR "the SYNOPSIS of ${PAGE} names options that the help does not list: ${unknown}")
endif()
list(JOIN options " " found)
message(STATUS "${PAGE} describes ${found}")
