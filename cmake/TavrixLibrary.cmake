# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

# tavrix_library(FOLDER SOURCES file... [DEPENDS folder-or-target...])
#
# The library of src/FOLDER, as the target tavrix_FOLDER. Its headers are
# included as "FOLDER/header.h", and only by targets that link it: each library
# puts on the include path a folder of its own that holds nothing but a link
# named FOLDER to its source folder. A header of a library that a target does
# not depend on is therefore not found, so a back edge in the graph fails the
# build at the include that makes it.
#
# DEPENDS names other folders (linked as tavrix_FOLDER) or imported targets
# such as Qt6::Core; they are public, since the library's headers may include
# theirs.
function(tavrix_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS")
  set(target tavrix_${folder})
  list(TRANSFORM arg_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/src/${folder}/)
  add_library(${target} STATIC ${arg_SOURCES})

  set(own_include_dir ${PROJECT_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${own_include_dir})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${own_include_dir}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${own_include_dir})

  foreach(dependency IN LISTS arg_DEPENDS)
    if(TARGET tavrix_${dependency})
      target_link_libraries(${target} PUBLIC tavrix_${dependency})
    else()
      target_link_libraries(${target} PUBLIC ${dependency})
    endif()
  endforeach()
endfunction()
