# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

# Fails unless every option that PROGRAM's --help lists is in its man page PAGE.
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
list(JOIN options " " found)
message(STATUS "${PAGE} describes ${found}")
