# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

# What an installation needs beside the programs, in two components, and a
# Debian package of each: `cpack -G DEB` in a release build directory writes
# tavrix-statistics_1.00_<arch>.deb (the component "window": the window, its
# launcher, metainfo, icons and manual page) and
# tavrix-statistics-cli_1.00_<arch>.deb (the component "cli": tavrix-scan,
# tavrix-report, their manual pages and bash completion). Neither needs the
# other, so a log server takes the command line without Qt's GUI stack.

set(TAVRIX_PACKAGE_VERSION ${TAVRIX_VERSION_TEXT})
set(TAVRIX_PACKAGE_NAME_window tavrix-statistics)
set(TAVRIX_PACKAGE_NAME_cli tavrix-statistics-cli)

# With the window: its launcher, the metainfo for software centres (made
# from its .in with the version) and the icons of the hicolor theme, in every
# size that assets/make_icon.py draws. Man pages as page:component.
set(TAVRIX_MAN_PAGES tavrix-scan.1:cli tavrix-report.1:cli)
if(TAVRIX_WINDOW)
  install(FILES src/window/tavrix-statistics.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT window)
  install(FILES ${PROJECT_BINARY_DIR}/org.tavrix.EventStatistics.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          COMPONENT window)
  foreach(size 16 32 48 64 128 256)
    install(FILES assets/icons/${size}x${size}/tavrix-statistics.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT window)
  endforeach()
  install(FILES assets/icons/scalable/tavrix-statistics.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)
  list(APPEND TAVRIX_MAN_PAGES Tavrix_Statistics.1:window)
endif()

# Completion of the command line's options, values and paths in bash, loaded
# on demand by bash-completion under the command's name.
foreach(program tavrix-scan tavrix-report)
  install(FILES completion/${program} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT cli)
endforeach()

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
foreach(page_and_component IN LISTS TAVRIX_MAN_PAGES)
  string(REPLACE ":" ";" page_and_component ${page_and_component})
  list(GET page_and_component 0 page)
  list(GET page_and_component 1 component)
  tavrix_compress(${PROJECT_SOURCE_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endforeach()
# A native package: its changelog is changelog.gz, not changelog.Debian.gz.
tavrix_compress(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_target(tavrix_compressed_docs ALL DEPENDS ${TAVRIX_COMPRESSED})

# Debian wants the copyright and the changelog in each package's own folder.
set(TAVRIX_COMPONENTS cli)
if(TAVRIX_WINDOW)
  list(PREPEND TAVRIX_COMPONENTS window)
endif()
foreach(component IN LISTS TAVRIX_COMPONENTS)
  install(FILES packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${TAVRIX_PACKAGE_NAME_${component}} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrix-statistics)
set(CPACK_PACKAGE_VERSION ${TAVRIX_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tavrix Event Statistics authors")
set(CPACK_PACKAGE_CONTACT "The Tavrix Event Statistics authors <maintainers@tavrix.org>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${TAVRIX_COMPONENTS})
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME ${TAVRIX_PACKAGE_NAME_window})
set(CPACK_DEBIAN_CLI_PACKAGE_NAME ${TAVRIX_PACKAGE_NAME_cli})
# Each description begins with its own summary line, so no common
# CPACK_PACKAGE_DESCRIPTION_SUMMARY is set (CPack would put it in front of both).
string(JOIN "" CPACK_DEBIAN_WINDOW_DESCRIPTION
  "count the events per tag in a folder of event logs\n"
  "Tavrix Event Statistics is a small desktop program for plant operators. It\n"
  "reads every *.log file of the folder typed into its window, counts for each\n"
  "tag how often it became INACTIVE, became ACTIVE and was ACKNOWLEDGED, and\n"
  "writes the totals to Result.skv in that folder, ready for a spreadsheet.\n"
  ".\n"
  "The same scan from the command line, and a report of the alarm load, are\n"
  "in the package tavrix-statistics-cli.")
string(JOIN "" CPACK_DEBIAN_CLI_DESCRIPTION
  "count the events per tag in event logs, from the command line\n"
  "tavrix-scan reads every *.log file of a folder, counts for each tag how\n"
  "often it became INACTIVE, became ACTIVE and was ACKNOWLEDGED, and writes the\n"
  "totals to Result.skv in that folder, byte for byte as the Tavrix Event\n"
  "Statistics window does; for scripts, timers and remote shells.\n"
  ".\n"
  "tavrix-report reports the alarm load over the totals of one or many\n"
  "folders as a web page, CSV or JSON. Neither program needs a desktop.")
# The completion files are loaded by bash-completion, which a minimal system
# (a server, a container) lacks; without it the programs work as well.
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps runs on each package's own programs, so each depends on
# the libraries that its programs load and on no others.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Only the programs and their files: CTest's and the benchmarks' targets
# install nothing, and nothing outside the two components may slip in.
set(CPACK_INSTALL_CMAKE_PROJECTS ${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# install -s strips as CMake does, without the sections that only name the
# compiler; packaging-tools strip those too.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripNotes.cmake)
include(CPack)
