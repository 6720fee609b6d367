# Packages: `cpack --preset release` makes a Debian package and a tarball, each
# with the program, its manual page, changelog and copyright, from the release
# build; `cpack --preset arm64` makes the Debian package for arm64 from the
# cross build; `cpack --preset windows` makes a zip with the .exe, the
# README, LICENSE and the manual page as text from the Windows build.
set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VENDOR "The min-removals developers")
set(CPACK_PACKAGE_CONTACT "The min-removals developers <maintainers@min-removals.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "A filter that reads a batch of test cases (a test count, then for each\n"
       "test case a value count n and n integers) and writes, for each test case,\n"
       "the fewest values to remove so that all remaining values are equal. Each\n"
       "answer is written as soon as its test case has been read, so it works\n"
       "behind a pipe.")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CMAKE_CROSSCOMPILING AND NOT WIN32)
  # A cross build is packaged for the architecture it was built for, named
  # the way dpkg names it (aarch64-linux-gnu: arm64), and its dependencies are
  # worked out by cmake/CrossDepends.cmake when cpack runs.
  execute_process(
    COMMAND dpkg-architecture -t "${CMAKE_LIBRARY_ARCHITECTURE}" -qDEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  set(CPACK_MIN_REMOVALS_PROGRAM "${PROJECT_BINARY_DIR}/min-removals")
  set(CPACK_MIN_REMOVALS_SYSROOT "${CMAKE_FIND_ROOT_PATH}")
  set(CPACK_MIN_REMOVALS_WORK_DIR "${PROJECT_BINARY_DIR}/cross-depends")
  set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CrossDepends.cmake")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
