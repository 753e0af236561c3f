# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

# Run by CPack on the staged installation before it is packaged: removes the
# .comment and .note sections from the installed programs, as Debian's
# dh_strip does (CPACK_STRIP_FILES strips without naming them).
find_program(TAVRIX_STRIP strip REQUIRED)
# One folder per package: <component>/usr/bin.
file(GLOB programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${TAVRIX_STRIP} --remove-section=.comment --remove-section=.note "${program}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT programs)
  message(FATAL_ERROR "no program found to strip under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
