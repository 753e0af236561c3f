# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

# The hardening that Debian's own packages are built with: fortified libc
# calls where the compiler knows the sizes, and a Global Offset Table that is
# read-only from the start (relro is on by default, bindnow is not). Not for
# the sanitizer and fuzzer builds, whose checks would clash with fortify.
if(NOT TAVRIX_SANITIZE AND NOT TAVRIX_FUZZ)
  # Fortify needs optimisation; a Debug build would only get a warning.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
