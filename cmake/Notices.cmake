# The notices of the third-party code that a package's program holds. The
# tarball's program is statically linked with the GNU C Library and GCC's
# libstdc++ and libgcc; the Windows .exe (-static) with mingw-w64's runtime,
# winpthreads, libstdc++ and libgcc. Each package ships, in third-party/
# (under share/doc/min-removals in the tarball, beside README.txt in the zip):
#   README (README.txt)  which libraries the program holds, each with its
#                        version and the Debian package it was linked from,
#                        and the file that holds its copyright and licence
#   one file a library   that package's copyright file, as Debian ships it
#                        (/usr/share/doc/PACKAGE/copyright)
#   LGPL-2.1             the tarball only: the GNU C Library's licence, from
#                        /usr/share/common-licenses
# Made at build time from the archives the compiler links (its
# -print-file-name), the packages dpkg says they belong to and their
# versions, so that they name what was linked. The .deb's program is linked
# dynamically and the .deb holds none of them: on Linux they are left out of
# `cmake --install` (and so of the .deb), and installed with the component
# `docs` alone, as the tarball is made.
#
# Included from the project, it adds the target; run as a script (cmake -P)
# by that target, with KIND (unix or windows), COMPILER, OUTPUT (a folder),
# SUFFIX (of the files' names), TEMPLATE (the README's), VERSION and PRESET,
# it writes the notices there.

# The libraries, in the order the notice lists them: the file of the
# copyright, what the library is, and the archives that hold it. Libraries
# from one Debian package share its copyright file.
set(notices_unix
    "glibc|the GNU C Library|libc.a"
    "gcc|the GNU C++ Library (libstdc++) and GCC's runtime library (libgcc)|libstdc++.a,libgcc.a,libgcc_eh.a")
set(notices_windows
    "mingw-w64|the mingw-w64 runtime: its start-up code and C library additions (libmingw32, libmingwex)|libmingw32.a,libmingwex.a"
    "mingw-w64|winpthreads, mingw-w64's POSIX threads library|libwinpthread.a"
    "gcc|the GNU C++ Library (libstdc++) and GCC's runtime library (libgcc)|libstdc++.a,libgcc.a,libgcc_eh.a")

# The archive the compiler links for a library's file name, by its real path.
function(notices_archive compiler name out)
  execute_process(
    COMMAND "${compiler}" "-print-file-name=${name}"
    OUTPUT_VARIABLE found
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "${compiler} links no ${name}, whose notice the package needs")
  endif()
  file(REAL_PATH "${found}" found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  set(ending "\n")
  if(KIND STREQUAL "windows")
    set(ending "\r\n")
  endif()
  # A text written with the kind's line ends.
  function(notices_write path text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "${ending}" text "${text}")
    file(WRITE "${path}" "${text}")
  endfunction()

  file(MAKE_DIRECTORY "${OUTPUT}")
  set(entries)
  set(written)
  foreach(library IN LISTS notices_${KIND})
    string(REPLACE "|" ";" fields "${library}")
    list(GET fields 0 key)
    list(GET fields 1 what)
    list(GET fields 2 archives)
    string(REPLACE "," ";" archives "${archives}")
    set(owners)
    set(sources)
    foreach(name IN LISTS archives)
      notices_archive("${COMPILER}" "${name}" archive)
      execute_process(
        COMMAND dpkg-query --search "${archive}"
        OUTPUT_VARIABLE owner
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      string(REGEX REPLACE ":[^:]*$" "" owner "${owner}")
      execute_process(
        COMMAND dpkg-query --show "--showformat=\${Version}" "${owner}"
        OUTPUT_VARIABLE version
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      string(REGEX REPLACE ":.*" "" shown "${owner}")
      list(APPEND sources "${name} (Debian package ${shown} ${version})")
      list(APPEND owners "${owner}")
    endforeach()
    list(REMOVE_DUPLICATES owners)
    # The package of the first archive names the library's version; every archive's package gives the same copyright.
    list(GET owners 0 package)
    execute_process(
      COMMAND dpkg-query --show "--showformat=\${Version}" "${package}"
      OUTPUT_VARIABLE version
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "^[0-9]+:" "" upstream "${version}")
    string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
    set(copyright)
    foreach(owner IN LISTS owners)
      string(REGEX REPLACE ":.*" "" name "${owner}")
      file(READ "/usr/share/doc/${name}/copyright" text)
      if(DEFINED copyright AND NOT text STREQUAL copyright)
        message(FATAL_ERROR "The packages of ${what} (${owners}) have different copyright files")
      endif()
      set(copyright "${text}")
    endforeach()
    if(key IN_LIST written)
      if(NOT copyright STREQUAL "${copyright_${key}}")
        message(FATAL_ERROR "${what} and the library before it share the file ${key}, but not their copyright")
      endif()
    else()
      notices_write("${OUTPUT}/${key}${SUFFIX}" "${copyright}")
      set(copyright_${key} "${copyright}")
      list(APPEND written "${key}")
    endif()
    string(REPLACE ";" ",\n    " sources "${sources}")
    string(REGEX REPLACE ":.*" "" package "${package}")
    string(APPEND entries "\n- ${what} ${upstream}, from\n    ${sources}\n  copyright and licence: ${key}${SUFFIX}\n")
    if(what STREQUAL "the GNU C Library")
      set(GLIBC_VERSION "${upstream}")
      set(GLIBC_PACKAGE "${package} ${version}")
    endif()
  endforeach()
  set(ENTRIES "${entries}")
  # The tarball's source companion, where it was made: its name, its sha256 and what it holds.
  if(KIND STREQUAL "unix")
    get_filename_component(name "${COMPANION}" NAME)
    if(EXISTS "${COMPANION}")
      file(SHA256 "${COMPANION}" digest)
      execute_process(COMMAND tar --list --file "${COMPANION}" OUTPUT_VARIABLE members COMMAND_ERROR_IS_FATAL ANY)
      string(REGEX MATCHALL "/glibc/[^\n]+" members "${members}")
      string(REPLACE "/glibc/" "" members "${members}")
      list(JOIN members "\n        " members)
      string(REGEX REPLACE "\\.tar$" "" top "${name}")
      set(COMPANION_NOTE
          [[The complete source of bin/min-removals is distributed beside this
tarball, from the same place (LGPL-2.1 section 6(d)), in

    @name@
    sha256 @digest@

It holds, under @top@/:

  min-removals-@VERSION@/
      the source of min-removals @VERSION@, from which bin/min-removals
      builds again byte for byte;
  glibc/
      the GNU C Library's source, the Debian source package of the
      version linked in:
        @members@]])
    else()
      set(COMPANION_NOTE
          [[This tarball was made without its source companion,

    @name@

(the build's `companion` step, which fetches the GNU C Library's source,
did not run): nothing here offers the source that LGPL-2.1 section 6 asks
to go with bin/min-removals. Keep it for your own use; pass on a tarball
whose notice names its companion here.]])
    endif()
    string(CONFIGURE "${COMPANION_NOTE}" COMPANION_NOTE @ONLY)
  endif()
  file(READ "${TEMPLATE}" template)
  string(CONFIGURE "${template}" text @ONLY)
  notices_write("${OUTPUT}/README${SUFFIX}" "${text}")
  if(KIND STREQUAL "unix")
    file(READ /usr/share/common-licenses/LGPL-2.1 text)
    notices_write("${OUTPUT}/LGPL-2.1" "${text}")
  endif()
  return()
endif()

# Included from the project.
# The preset that made the build (CMakePresets.json gives each its name), which the tarball's notice tells
# a user to build again with; the release build's for a build made without one.
set(MIN_REMOVALS_PRESET "release" CACHE STRING "The preset the build was configured with")
set(preset "${MIN_REMOVALS_PRESET}")
if(WIN32)
  set(kind windows)
  set(suffix .txt)
  set(destination ./third-party)
  set(install_options)
elseif(TARGET min-removals-static)
  set(kind unix)
  set(suffix "")
  set(destination ${CMAKE_INSTALL_DOCDIR}/third-party)
  set(install_options EXCLUDE_FROM_ALL)
else()
  return() # a dynamically linked program holds no third-party code
endif()
find_program(DPKG_QUERY_PROGRAM dpkg-query)
if(NOT DPKG_QUERY_PROGRAM)
  message(FATAL_ERROR "The notices of the libraries linked into the program are made from their Debian packages"
                      " (dpkg-query), which was not found")
endif()
set(template "${PROJECT_SOURCE_DIR}/doc/third-party-${kind}.in")
set(folder "${PROJECT_BINARY_DIR}/third-party")
set(outputs "${folder}/README${suffix}")
set(archives)
foreach(library IN LISTS notices_${kind})
  string(REPLACE "|" ";" fields "${library}")
  list(GET fields 0 key)
  list(GET fields 2 names)
  string(REPLACE "," ";" names "${names}")
  foreach(name IN LISTS names)
    notices_archive("${CMAKE_CXX_COMPILER}" "${name}" archive)
    list(APPEND archives "${archive}")
  endforeach()
  list(APPEND outputs "${folder}/${key}${suffix}")
endforeach()
if(kind STREQUAL "unix")
  list(APPEND outputs "${folder}/LGPL-2.1")
endif()
list(REMOVE_DUPLICATES outputs)
set(notices_command
    "${CMAKE_COMMAND}" "-DKIND=${kind}" "-DCOMPILER=${CMAKE_CXX_COMPILER}" "-DOUTPUT=${folder}" "-DSUFFIX=${suffix}"
    "-DTEMPLATE=${template}" "-DVERSION=${PROJECT_VERSION}" "-DPRESET=${preset}"
    "-DCOMPANION=${MIN_REMOVALS_COMPANION}" -P "${CMAKE_CURRENT_LIST_FILE}")
add_custom_command(
  OUTPUT ${outputs}
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${folder}"
  COMMAND ${notices_command}
  DEPENDS ${archives} "${template}" "${CMAKE_CURRENT_LIST_FILE}"
  COMMENT "Writing the notices of the libraries linked into the program"
  VERBATIM)
add_custom_target(notices ALL DEPENDS ${outputs})
# The source companion, once made, is named in the notice (cmake/Companion.cmake).
if(TARGET companion)
  add_custom_command(TARGET companion POST_BUILD COMMAND ${notices_command} VERBATIM)
endif()
install(FILES ${outputs} DESTINATION "${destination}" COMPONENT docs ${install_options})
