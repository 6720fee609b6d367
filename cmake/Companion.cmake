# The source companion of the tarball: the complete source of what its
# statically linked program holds, distributed beside it, as the GNU C
# Library's licence (LGPL-2.1 section 6) asks of a program linked with it.
# Beside the tarball, named as it is with -source.tar for .tar.gz
# (min-removals-1.0.0-Linux-x86_64-source.tar), it holds under a top folder
# of that name:
#   min-removals-VERSION/  this project's source, every file git tracks (in a
#                          tree without .git, every file but build/), as it
#                          is in the tree
#   glibc/                 the GNU C Library's Debian source package (.dsc,
#                          orig and debian tarballs) of the version whose
#                          libc.a the compiler links, which dpkg names: the
#                          source package of libc.a's package, or for a cross
#                          library (libc6-dev-arm64-cross), the glibc its
#                          Built-Using names
# The glibc files come from Debian's archive by `apt-get source
# --download-only` (it needs a deb-src entry: .ci/run's install phase adds
# one), into MIN_REMOVALS_DOWNLOADS, where they are kept: a file there that
# the .dsc's SHA-256 vouches for is not fetched again. Every file is checked
# against the .dsc before it is packed.
#
# The companion is reproducible: members in a fixed order, owner root, modes
# 0644 or 0755 whatever the umask, every time SOURCE_DATE_EPOCH
# (cmake/SourceDate.cmake). It needs the network the first time, so it is its
# own target, `companion`, not built by default: a plain build and cpack stay
# offline, and the tarball's notice then says that it has no companion
# (cmake/Notices.cmake reads the companion's name and sha256 once it exists).
#
# Included from the project, it adds the target; run as a script (cmake -P)
# by that target, with SOURCE, OUTPUT (the companion's path), DOWNLOADS,
# PROJECT_FOLDER (min-removals-VERSION) and COMPILER (empty where the program
# is not linked statically: then the companion holds this project's source
# alone), it writes the companion.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  set(source "${SOURCE}")
  include("${SOURCE}/cmake/SourceDate.cmake")
  get_filename_component(top "${OUTPUT}" NAME)
  string(REGEX REPLACE "\\.tar$" "" top "${top}")

  # This project's files, by their paths under SOURCE, sorted bytewise.
  if(EXISTS "${SOURCE}/.git")
    execute_process(
      COMMAND git -c "safe.directory=${SOURCE}" -c core.quotePath=off -C "${SOURCE}" ls-files --cached
      OUTPUT_VARIABLE listed
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" listed "${listed}")
  else()
    file(GLOB_RECURSE listed LIST_DIRECTORIES false RELATIVE "${SOURCE}" "${SOURCE}/*")
    list(FILTER listed EXCLUDE REGEX "^(build|\\.git)/")
  endif()
  set(files)
  foreach(path IN LISTS listed)
    if(EXISTS "${SOURCE}/${path}" AND NOT IS_DIRECTORY "${SOURCE}/${path}") # a tracked file deleted is not packed
      list(APPEND files "${path}")
    endif()
  endforeach()
  list(SORT files)
  if(NOT "LICENSE" IN_LIST files OR NOT "src/main.cpp" IN_LIST files)
    message(FATAL_ERROR "The companion found no source of the program in ${SOURCE}")
  endif()
  list(JOIN files "\n" text)
  file(WRITE "${OUTPUT}.files" "${text}\n")

  if(COMPILER)
    # The Debian source package and version of the libc.a that the compiler links.
    execute_process(
      COMMAND "${COMPILER}" -print-file-name=libc.a
      OUTPUT_VARIABLE archive
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    file(REAL_PATH "${archive}" archive)
    execute_process(
      COMMAND dpkg-query --search "${archive}"
      OUTPUT_VARIABLE owner
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE ":[^:]*$" "" owner "${owner}")
    execute_process(
      COMMAND dpkg-query --show "--showformat=\${source:Package}\n\${source:Version}\n\${Built-Using}" "${owner}"
      OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" fields "${fields}")
    list(GET fields 0 package)
    list(GET fields 1 version)
    list(GET fields 2 built_using)
    if(NOT package STREQUAL "glibc")
      if(NOT built_using MATCHES "(^|, )glibc \\(= ([^)]+)\\)")
        message(FATAL_ERROR "${archive} is from ${owner}, whose source is ${package} and whose Built-Using names"
                            " no glibc: '${built_using}'")
      endif()
      set(version "${CMAKE_MATCH_2}")
    endif()
    string(REGEX REPLACE "^[0-9]+:" "" plain "${version}")
    set(dsc "glibc_${plain}.dsc")
    set(glibc "${dsc}")

    # Whether the .dsc is in DOWNLOADS with every file it lists, each of its SHA-256; `glibc` becomes the
    # .dsc and its files.
    function(companion_verified out)
      set(${out} FALSE PARENT_SCOPE)
      if(NOT EXISTS "${DOWNLOADS}/${dsc}")
        return()
      endif()
      file(READ "${DOWNLOADS}/${dsc}" text)
      if(NOT text MATCHES "\nChecksums-Sha256:\n(( [^\n]+\n)+)")
        message(FATAL_ERROR "${DOWNLOADS}/${dsc} has no Checksums-Sha256")
      endif()
      string(STRIP "${CMAKE_MATCH_1}" lines)
      string(REPLACE "\n" ";" lines "${lines}")
      set(names "${dsc}")
      foreach(line IN LISTS lines)
        if(NOT line MATCHES "^ *([0-9a-f]+) [0-9]+ ([^ /]+)$")
          message(FATAL_ERROR "${DOWNLOADS}/${dsc}: not a checksum line: '${line}'")
        endif()
        set(want "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        if(NOT EXISTS "${DOWNLOADS}/${name}")
          return()
        endif()
        file(SHA256 "${DOWNLOADS}/${name}" have)
        if(NOT have STREQUAL want)
          message(WARNING "${DOWNLOADS}/${name} is not the file ${dsc} names (sha256 ${have}, not ${want})")
          return()
        endif()
        list(APPEND names "${name}")
      endforeach()
      if(NOT names MATCHES "\\.orig\\.tar\\." OR NOT names MATCHES "\\.debian\\.tar\\.")
        message(FATAL_ERROR "${dsc} lists no orig or no debian tarball: ${names}")
      endif()
      list(SORT names)
      set(glibc "${names}" PARENT_SCOPE)
      set(${out} TRUE PARENT_SCOPE)
    endfunction()

    companion_verified(ready)
    if(NOT ready)
      file(MAKE_DIRECTORY "${DOWNLOADS}")
      message(STATUS "Fetching the GNU C Library's source, glibc ${version}, into ${DOWNLOADS}")
      execute_process(
        COMMAND apt-get source --download-only -qq "glibc=${version}"
        WORKING_DIRECTORY "${DOWNLOADS}"
        RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "apt-get source could not fetch glibc ${version}, whose libc.a the program is linked"
                            " with: it needs a deb-src entry for Debian's archive (.ci/run's install phase adds"
                            " one), then apt-get update")
      endif()
      companion_verified(ready)
      if(NOT ready)
        message(FATAL_ERROR "apt-get source fetched glibc ${version}, but not ${dsc} and every file it names")
      endif()
    endif()
    list(JOIN glibc "\n" text)
    file(WRITE "${OUTPUT}.glibc" "${text}\n")
  endif()

  # Two passes of GNU tar, each member named under the top folder, in the order of its list.
  set(tar
      tar --format=gnu --owner=0 --group=0 --numeric-owner "--mtime=@$ENV{SOURCE_DATE_EPOCH}" --mode=go-w,a+rX,u+w
      --no-recursion --verbatim-files-from)
  file(REMOVE "${OUTPUT}.part")
  execute_process(
    COMMAND ${tar} --create --file "${OUTPUT}.part" "--transform=s,^,${top}/${PROJECT_FOLDER}/," -C "${SOURCE}"
            "--files-from=${OUTPUT}.files" COMMAND_ERROR_IS_FATAL ANY)
  if(COMPILER)
    execute_process(COMMAND ${tar} --append --file "${OUTPUT}.part" "--transform=s,^,${top}/glibc/," -C "${DOWNLOADS}"
                            "--files-from=${OUTPUT}.glibc" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(RENAME "${OUTPUT}.part" "${OUTPUT}")
  file(REMOVE "${OUTPUT}.files" "${OUTPUT}.glibc")
  file(SHA256 "${OUTPUT}" digest)
  message(STATUS "The source companion: ${OUTPUT}, sha256 ${digest}")
  return()
endif()

# Included from the project.
set(MIN_REMOVALS_DOWNLOADS "${PROJECT_BINARY_DIR}/downloads"
    CACHE PATH "Where the source companion keeps the GNU C Library's source, fetched once")
# The tarball's name (CPACK_SYSTEM_NAME in cmake/Packaging.cmake), with -source.tar for .tar.gz.
set(MIN_REMOVALS_COMPANION
    "${PROJECT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}-source.tar")
set(compiler)
if(TARGET min-removals-static)
  set(compiler "${CMAKE_CXX_COMPILER}")
endif()
add_custom_target(
  companion
  COMMAND
    "${CMAKE_COMMAND}" "-DSOURCE=${PROJECT_SOURCE_DIR}" "-DOUTPUT=${MIN_REMOVALS_COMPANION}"
    "-DDOWNLOADS=${MIN_REMOVALS_DOWNLOADS}" "-DPROJECT_FOLDER=${PROJECT_NAME}-${PROJECT_VERSION}"
    "-DCOMPILER=${compiler}" -P "${CMAKE_CURRENT_LIST_FILE}"
  COMMENT "Writing the source companion of the tarball"
  VERBATIM)
