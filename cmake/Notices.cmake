# The notices of the third-party code that a package's program holds. The
# tarball's program is statically linked with the GNU C Library and GCC's
# libstdc++ and libgcc; the Windows .exe (-static) with mingw-w64's runtime,
# winpthreads, libstdc++ and libgcc. Each package ships, in third-party/
# (under share/doc/min-removals in the tarball, beside README.txt in the zip):
#   README (README.txt)  which libraries the program holds, each with its
#                        version and every file the link took code from,
#                        with the Debian package that holds it and its
#                        version, and the file of its copyright and licence
#   one file a library   that package's copyright file, as Debian ships it
#                        (/usr/share/doc/PACKAGE/copyright)
#   LGPL-2.1             the tarball only: the GNU C Library's licence, from
#                        /usr/share/common-licenses
# Made after the program's link, from the linker's map of it: each object
# file it loaded (the start-up files) and each archive it took a member
# from, but the project's own, so that the notice names what was linked,
# whatever the list below says. A file that no Debian package holds (a C
# library of the user's own, say) is named by its path and said to be so.
# The .deb's program is linked dynamically and the .deb holds none of them:
# on Linux they are left out of `cmake --install` (and so of the .deb), and
# installed with the component `docs` alone, as the tarball is made.
#
# Included from the project, it adds the target; run as a script (cmake -P)
# by that target, with KIND (unix or windows), MAP (the linker's), BUILD_DIR
# and SOURCE_DIR (the project's), OUTPUT (a folder), SUFFIX (of the files'
# names), TEMPLATE (the README's), VERSION and PRESET, it writes the notices
# there.

# What the libraries are, for the notice: the file of the copyright, what the
# library is, and the names of files that hold it. A file of the link that
# is not named here belongs to the library of a file that is, from the same
# Debian package (or, held by none, from the same folder); failing that, to
# a library of its own named by its Debian package.
set(notices_unix
    "glibc|the GNU C Library|libc.a"
    "gcc|the GNU C++ Library (libstdc++) and GCC's runtime library (libgcc)|libstdc++.a,libgcc.a,libgcc_eh.a")
set(notices_windows
    "mingw-w64|the mingw-w64 runtime: its start-up code, C library additions and import libraries|libmingw32.a,libmingwex.a,libmsvcrt.a"
    "mingw-w64|winpthreads, mingw-w64's POSIX threads library|libpthread.a,libwinpthread.a"
    "gcc|the GNU C++ Library (libstdc++) and GCC's runtime library (libgcc)|libstdc++.a,libgcc.a,libgcc_eh.a")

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

  # The files the link took code from, in the order it loaded them: the map's
  # first part names each archive member it took ("ARCHIVE(MEMBER)" at the
  # start of a line), its LOAD lines every file it read. Objects of the
  # project's own (by a relative path, or in its folders) are left out, and
  # so are linker scripts, which hold no code.
  file(READ "${MAP}" map)
  string(FIND "${map}" "\nDiscarded input sections" members_end)
  if(members_end LESS 0)
    string(FIND "${map}" "\nMemory Configuration" members_end)
  endif()
  string(SUBSTRING "${map}" 0 ${members_end} members)
  string(REGEX MATCHALL "\n[^ \n(][^\n(]*\\(" members "${members}")
  set(taken)
  foreach(member IN LISTS members)
    string(REGEX REPLACE "^\n(.*)\\($" "\\1" member "${member}")
    list(APPEND taken "${member}")
  endforeach()
  string(REGEX MATCHALL "\nLOAD [^\n]*" loads "${map}")
  set(inputs)
  foreach(load IN LISTS loads)
    string(REGEX REPLACE "^\nLOAD " "" path "${load}")
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
      continue()
    endif()
    file(REAL_PATH "${path}" real)
    cmake_path(IS_PREFIX BUILD_DIR "${real}" NORMALIZE in_build)
    cmake_path(IS_PREFIX SOURCE_DIR "${real}" NORMALIZE in_source)
    if(in_build OR in_source)
      continue()
    endif()
    file(READ "${path}" magic LIMIT 18 HEX)
    if(magic MATCHES "^213c617263683e0a") # an archive: counted if a member was taken
      if(NOT path IN_LIST taken)
        continue()
      endif()
    elseif(magic MATCHES "^(2f2a|[4-5][0-9a-f])") # a linker script: "/*", INPUT or GROUP
      continue()
    elseif(magic MATCHES "^7f454c46" AND NOT magic MATCHES "0100$") # an ELF file but an object: a shared library
      continue()
    endif()
    list(APPEND inputs "${real}")
  endforeach()
  list(REMOVE_DUPLICATES inputs)
  if(NOT inputs)
    message(FATAL_ERROR "${MAP} names no file of a library that the program was linked with")
  endif()

  # Each file's owner (its Debian package, or "folder DIR" for a file that none holds) and how the notice
  # names it.
  set(libraries)
  foreach(path IN LISTS inputs)
    cmake_path(GET path FILENAME name)
    cmake_path(GET path PARENT_PATH folder)
    execute_process(
      COMMAND dpkg-query --search "${path}"
      RESULT_VARIABLE status
      OUTPUT_VARIABLE owner
      ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0)
      string(REGEX REPLACE ":[^:]*$" "" owner "${owner}")
      execute_process(
        COMMAND dpkg-query --show "--showformat=\${Version}" "${owner}"
        OUTPUT_VARIABLE version
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      string(REGEX REPLACE ":.*" "" shown "${owner}")
      set(source "${name} (Debian package ${shown} ${version})")
    else()
      set(owner "folder ${folder}")
      set(version -)
      set(source "${path} (which no Debian package holds)")
    endif()
    # Its library: the list's (its index), by its name, or that of a file of the same owner ("-" for now).
    set(library -)
    set(index 0)
    foreach(entry IN LISTS notices_${KIND})
      string(REPLACE "|" ";" fields "${entry}")
      list(GET fields 2 names)
      string(REPLACE "," ";" names "${names}")
      if(name IN_LIST names)
        set(library ${index})
        break()
      endif()
      math(EXPR index "${index} + 1")
    endforeach()
    list(APPEND file_owner "${owner}")
    list(APPEND file_library "${library}")
    list(APPEND file_source "${source}")
    list(APPEND file_version "${version}")
  endforeach()
  list(LENGTH inputs count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET file_library ${i} library)
    if(library STREQUAL "-")
      list(GET file_owner ${i} owner)
      foreach(j RANGE ${last})
        list(GET file_owner ${j} other)
        list(GET file_library ${j} named)
        if(other STREQUAL owner AND NOT named STREQUAL "-" AND NOT named MATCHES "^package ")
          set(library ${named})
          break()
        endif()
      endforeach()
      if(library STREQUAL "-")
        set(library "package ${owner}")
      endif()
      list(REMOVE_AT file_library ${i})
      list(INSERT file_library ${i} "${library}")
    endif()
    if(NOT library IN_LIST libraries)
      list(APPEND libraries "${library}")
    endif()
  endforeach()

  file(MAKE_DIRECTORY "${OUTPUT}")
  set(entries)
  set(written)
  # The list's libraries in its order, then the others in the link's.
  set(listed)
  set(others)
  foreach(library IN LISTS libraries)
    if(library MATCHES "^package ")
      list(APPEND others "${library}")
    else()
      list(APPEND listed "${library}")
    endif()
  endforeach()
  list(SORT listed COMPARE NATURAL)
  set(libraries ${listed} ${others})
  foreach(library IN LISTS libraries)
    if(library MATCHES "^package folder (.*)$")
      set(key)
      set(what "the files of ${CMAKE_MATCH_1}")
    elseif(library MATCHES "^package ([^:]*)")
      set(key "${CMAKE_MATCH_1}")
      set(what "the Debian package ${CMAKE_MATCH_1}")
    else()
      list(GET notices_${KIND} ${library} entry)
      string(REPLACE "|" ";" fields "${entry}")
      list(GET fields 0 key)
      list(GET fields 1 what)
    endif()
    set(sources)
    set(owners)
    set(upstream)
    foreach(i RANGE ${last})
      list(GET file_library ${i} mine)
      if(NOT mine STREQUAL library)
        continue()
      endif()
      list(GET file_source ${i} source)
      list(GET file_owner ${i} owner)
      list(GET file_version ${i} version)
      list(GET inputs ${i} path)
      list(APPEND sources "${source}")
      if(NOT owner MATCHES "^folder ")
        list(APPEND owners "${owner}")
        if("${upstream}" STREQUAL "")
          string(REGEX REPLACE "^[0-9]+:" "" upstream "${version}")
          string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
          string(REGEX REPLACE ":.*" "" package "${owner}")
          set(package "${package} ${version}")
        endif()
      endif()
      if(what STREQUAL "the GNU C Library" AND path MATCHES "/libc\\.a$")
        set(GLIBC_ARCHIVE "${path}")
        set(GLIBC_OWNED "${owners}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES owners)
    set(copyright)
    foreach(owner IN LISTS owners)
      string(REGEX REPLACE ":.*" "" name "${owner}")
      file(READ "/usr/share/doc/${name}/copyright" text)
      if(DEFINED copyright AND NOT text STREQUAL copyright)
        message(FATAL_ERROR "The packages of ${what} (${owners}) have different copyright files")
      endif()
      set(copyright "${text}")
    endforeach()
    if(NOT owners)
      set(licence "in its source (no Debian package holds it)")
    elseif(key IN_LIST written)
      if(NOT copyright STREQUAL "${copyright_${key}}")
        message(FATAL_ERROR "${what} and a library before it share the file ${key}, but not their copyright")
      endif()
      set(licence "${key}${SUFFIX}")
    else()
      notices_write("${OUTPUT}/${key}${SUFFIX}" "${copyright}")
      set(copyright_${key} "${copyright}")
      list(APPEND written "${key}")
      set(licence "${key}${SUFFIX}")
    endif()
    string(REPLACE ";" ",\n    " sources "${sources}")
    if("${upstream}" STREQUAL "")
      string(APPEND entries "\n- ${what}, from\n    ${sources}\n  copyright and licence: ${licence}\n")
    else()
      string(APPEND entries "\n- ${what} ${upstream}, from\n    ${sources}\n  copyright and licence: ${licence}\n")
    endif()
    if(what STREQUAL "the GNU C Library")
      set(GLIBC_VERSION "${upstream}")
      set(GLIBC_PACKAGE "Debian package ${package}")
    endif()
  endforeach()
  # A C library that no Debian package holds is named by its path, and its version read from the banner
  # it carries ("... release version 2.36.").
  if(DEFINED GLIBC_ARCHIVE AND NOT GLIBC_OWNED)
    file(STRINGS "${GLIBC_ARCHIVE}" banner REGEX "GNU C Library .* release version [0-9.]+[0-9]" LIMIT_COUNT 1)
    string(REGEX MATCH "release version ([0-9.]+[0-9])" banner "${banner}")
    set(GLIBC_VERSION "${CMAKE_MATCH_1}")
    set(GLIBC_PACKAGE "${GLIBC_ARCHIVE}, which no Debian package holds")
  endif()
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
  set(program min-removals)
elseif(TARGET min-removals-static)
  set(kind unix)
  set(suffix "")
  set(destination ${CMAKE_INSTALL_DOCDIR}/third-party)
  set(install_options EXCLUDE_FROM_ALL)
  set(program min-removals-static)
else()
  return() # a dynamically linked program holds no third-party code
endif()
find_program(DPKG_QUERY_PROGRAM dpkg-query)
if(NOT DPKG_QUERY_PROGRAM)
  message(FATAL_ERROR "The notices of the libraries linked into the program are made from their Debian packages"
                      " (dpkg-query), which was not found")
endif()
# The program's link writes its map beside it, which the notices are read from; a new link, a new map.
set(map "${PROJECT_BINARY_DIR}/${program}.map")
target_link_options(${program} PRIVATE "LINKER:-Map=${map}")
set(template "${PROJECT_SOURCE_DIR}/doc/third-party-${kind}.in")
set(folder "${PROJECT_BINARY_DIR}/third-party")
# The folder's other files are named after the libraries the link takes, known after it: the folder is
# installed whole.
set(readme "${folder}/README${suffix}")
set(notices_command
    "${CMAKE_COMMAND}" "-DKIND=${kind}" "-DMAP=${map}" "-DBUILD_DIR=${PROJECT_BINARY_DIR}"
    "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DOUTPUT=${folder}" "-DSUFFIX=${suffix}" "-DTEMPLATE=${template}"
    "-DVERSION=${PROJECT_VERSION}" "-DPRESET=${preset}" "-DCOMPANION=${MIN_REMOVALS_COMPANION}" -P
    "${CMAKE_CURRENT_LIST_FILE}")
add_custom_command(
  OUTPUT "${readme}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${folder}"
  COMMAND ${notices_command}
  DEPENDS ${program} "$<TARGET_FILE:${program}>" "${template}" "${CMAKE_CURRENT_LIST_FILE}"
  COMMENT "Writing the notices of the libraries linked into the program, from its link's map"
  VERBATIM)
add_custom_target(notices ALL DEPENDS "${readme}")
# The source companion, once made, is named in the notice (cmake/Companion.cmake).
if(TARGET companion)
  add_custom_command(TARGET companion POST_BUILD COMMAND ${notices_command} VERBATIM)
  add_dependencies(companion notices) # which reads the map the program's link writes
endif()
install(
  DIRECTORY "${folder}/"
  DESTINATION "${destination}"
  COMPONENT docs
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ ${install_options})
