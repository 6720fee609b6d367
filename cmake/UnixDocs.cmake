# The documents that go with the program on Unix, laid out as Debian's policy
# wants them (and where `cmake --install` puts them for anyone else):
#   share/man/man1/min-removals.1.gz    the manual page, compressed
#   share/doc/min-removals/changelog.gz the changes, in Debian's changelog format
#   share/doc/min-removals/copyright    the licence, in Debian's machine-readable format
#   README                              the tarball's alone, at its top: what is where
# Both .gz files are made at build time with `gzip -9n`: no name and no time
# stamp in the header, so the same sources give the same bytes on every build.

# The changelog's newest entry must name the version being built.
file(STRINGS "${PROJECT_SOURCE_DIR}/doc/changelog" newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "doc/changelog begins with '${newest}', not with version ${PROJECT_VERSION}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/doc/changelog")

find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed)
foreach(name IN ITEMS min-removals.1 changelog)
  set(copy "${PROJECT_BINARY_DIR}/docs/${name}")
  add_custom_command(
    OUTPUT "${copy}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/doc/${name}" "${copy}"
    COMMAND "${GZIP_PROGRAM}" -9nf "${copy}"
    DEPENDS "${PROJECT_SOURCE_DIR}/doc/${name}"
    VERBATIM)
  list(APPEND compressed "${copy}.gz")
endforeach()
add_custom_target(docs ALL DEPENDS ${compressed})

# The copyright file, made from LICENSE: its copyright line, and the licence
# text as a DEP-5 paragraph (each line indented by one space, "." for a blank
# line).
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(Permission is hereby granted.*SOFTWARE\\.)\n*$")
  message(FATAL_ERROR "LICENSE is not the MIT licence with one copyright line")
endif()
set(holders "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" text "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " text " ${text}")
# Both copyright files begin so: the project's own files are Expat.
string(
  CONCAT copyright_head "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
         "Upstream-Name: ${PROJECT_NAME}\n\nFiles: *\nCopyright: ${holders}\nLicense: Expat\n")
file(
  CONFIGURE
  OUTPUT "${PROJECT_BINARY_DIR}/docs/copyright"
  CONTENT "${copyright_head}
License: Expat
${text}
"
  @ONLY)

install(FILES "${PROJECT_BINARY_DIR}/docs/min-removals.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT docs)
install(FILES "${PROJECT_BINARY_DIR}/docs/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)

# The tarball's statically linked program holds more than min-removals' own
# code: its copyright file says so and points to the notices of the libraries
# linked in (cmake/Notices.cmake), and a README at the tarball's top says
# where everything is. So the copyright above goes with the dynamically linked
# program (the .deb's, and a tarball's where none is linked statically), this
# one and the README with the static program (components: cmake/Packaging.cmake).
install(FILES "${PROJECT_BINARY_DIR}/docs/copyright" DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
if(TARGET min-removals-static)
  file(
    CONFIGURE
    OUTPUT "${PROJECT_BINARY_DIR}/docs/static/copyright"
    CONTENT "${copyright_head}
Files: ${CMAKE_INSTALL_BINDIR}/min-removals
Copyright: ${holders}
 and the holders of the libraries linked into it
License: Expat and third-party
Comment: ${CMAKE_INSTALL_BINDIR}/min-removals is linked statically: beside min-removals'
 own code, it holds parts of the libraries that
 ${CMAKE_INSTALL_DOCDIR}/third-party/README names.

Files: ${CMAKE_INSTALL_DOCDIR}/third-party/*
Copyright: the holders that each file names
License: third-party

License: Expat
${text}

License: third-party
 The libraries linked into ${CMAKE_INSTALL_BINDIR}/min-removals, and their notices,
 are under licences of their own: ${CMAKE_INSTALL_DOCDIR}/third-party/README
 names each library with the file of that folder that holds its copyright
 and licence, and says where its source is.
"
    @ONLY)
  get_filename_component(companion "${MIN_REMOVALS_COMPANION}" NAME)
  configure_file("${PROJECT_SOURCE_DIR}/doc/README-unix.in" "${PROJECT_BINARY_DIR}/docs/static/README" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/doc/README-unix.in")
  install(FILES "${PROJECT_BINARY_DIR}/docs/static/copyright" DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT static
          EXCLUDE_FROM_ALL)
  install(FILES "${PROJECT_BINARY_DIR}/docs/static/README" DESTINATION . COMPONENT static EXCLUDE_FROM_ALL)
endif()
