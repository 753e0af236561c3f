# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

# What a desktop installation needs beside the programs, and the Debian
# package built from it: `cpack -G DEB` in a release build directory writes
# tavrix-statistics_1.00_<arch>.deb.

set(TAVRIX_PACKAGE_NAME tavrix-statistics)
set(TAVRIX_PACKAGE_VERSION ${TAVRIX_VERSION_TEXT})

# With the window: its launcher, the metainfo for software centres (made
# from its .in with the version) and the icons of the hicolor theme, in every
# size that assets/make_icon.py draws.
set(TAVRIX_MAN_PAGES tavrix-scan.1 tavrix-report.1)
if(TAVRIX_WINDOW)
  install(FILES src/window/tavrix-statistics.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_BINARY_DIR}/org.tavrix.EventStatistics.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 32 48 64 128 256)
    install(FILES assets/icons/${size}x${size}/tavrix-statistics.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES assets/icons/scalable/tavrix-statistics.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  list(APPEND TAVRIX_MAN_PAGES Tavrix_Statistics.1)
endif()

# Man pages and the changelog are installed compressed, as Debian wants them;
# -n leaves out the time stamp, so the same sources give the same bytes.
find_program(TAVRIX_GZIP gzip REQUIRED)
set(TAVRIX_COMPRESSED)
function(tavrix_compress source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${TAVRIX_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
  set(TAVRIX_COMPRESSED ${TAVRIX_COMPRESSED} ${output} PARENT_SCOPE)
endfunction()
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
foreach(page IN LISTS TAVRIX_MAN_PAGES)
  tavrix_compress(${PROJECT_SOURCE_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# A native package: its changelog is changelog.gz, not changelog.Debian.gz.
tavrix_compress(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_target(tavrix_compressed_docs ALL DEPENDS ${TAVRIX_COMPRESSED})

set(TAVRIX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${TAVRIX_PACKAGE_NAME})
install(FILES packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${TAVRIX_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TAVRIX_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${TAVRIX_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tavrix Event Statistics authors")
set(CPACK_PACKAGE_CONTACT "The Tavrix Event Statistics authors <maintainers@tavrix.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "count the events per tag in a folder of event logs")
set(CPACK_PACKAGE_DESCRIPTION
  "Tavrix Event Statistics is a small desktop program for plant operators. It\n"
  "reads every *.log file of the folder typed into its window, counts for each\n"
  "tag how often it became INACTIVE, became ACTIVE and was ACKNOWLEDGED, and\n"
  "writes the totals to Result.skv in that folder, ready for a spreadsheet.\n"
  ".\n"
  "The package also holds tavrix-scan, the same scan from the command line,\n"
  "for scripts, timers and remote shells, and tavrix-report, a report of the\n"
  "alarm load over the totals of one or many folders as a web page, CSV or\n"
  "JSON.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Only the programs and their files: CTest's and the benchmarks' targets
# install nothing, but no other component may slip in either.
set(CPACK_INSTALL_CMAKE_PROJECTS ${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# install -s strips as CMake does, without the sections that only name the
# compiler; packaging-tools strip those too.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripNotes.cmake)
include(CPack)
