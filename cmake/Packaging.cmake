# Packages, made by cpack from a build: on Linux a .deb and a .tar.gz, for
# Windows a .zip, from the install components `program`, `static` (left out
# of a plain `cmake --install`) and `docs` (on Linux, its notices of the
# libraries in the static program are left out too: cmake/Notices.cmake). What each holds is said in
# cmake/PackageConfig.cmake, which cpack reads before each package.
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
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
  # Two architectures' tarballs must not share a name: -Linux-x86_64, -Linux-aarch64.
  set(CPACK_SYSTEM_NAME "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
endif()

# The tarball and the zip are put together from components, whose files CPack
# adds in sorted order (a whole tree it would add in the order the file
# system lists it); the .deb holds what `cmake --install` installs.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL program docs)
if(TARGET min-removals-static)
  set(CPACK_MIN_REMOVALS_TARBALL_PROGRAM static)
else()
  set(CPACK_MIN_REMOVALS_TARBALL_PROGRAM program)
endif()
set(CPACK_MIN_REMOVALS_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/PackageConfig.cmake")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from dpkg-shlibdeps, which reads the symbols files of the
# packages that own the libraries the program needs. A cross build is
# packaged for the architecture it was built for, named the way dpkg names it
# (aarch64-linux-gnu: arm64), and its libraries are that architecture's own
# packages, installed beside the machine's by Debian's multiarch (for arm64:
# dpkg --add-architecture arm64, then apt-get install libc6:arm64
# libstdc++6:arm64 libgcc-s1:arm64); without them cpack fails, as
# dpkg-shlibdeps finds no owner for the libraries.
if(CMAKE_CROSSCOMPILING AND NOT WIN32)
  execute_process(
    COMMAND dpkg-architecture -t "${CMAKE_LIBRARY_ARCHITECTURE}" -qDEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
