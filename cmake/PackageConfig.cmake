# Read by cpack (CPACK_PROJECT_CONFIG_FILE) before it makes each package.

# Every file, directory and archive member in the packages, and the header of
# the .exe (which strip stamps), gets one time stamp, SOURCE_DATE_EPOCH, chosen
# as cmake/SourceDate.cmake says, so that two builds of one commit give the
# same bytes.
set(source "${CPACK_MIN_REMOVALS_SOURCE_DIR}")
include("${source}/cmake/SourceDate.cmake")
# A zip records each file's time in local time as well: UTC, whatever the builder's time zone.
set(ENV{TZ} "UTC0")
string(TIMESTAMP time "%Y-%m-%d %H:%M:%S UTC" UTC) # SOURCE_DATE_EPOCH's, not the clock's
message(STATUS "CPack: file times $ENV{SOURCE_DATE_EPOCH} (${time}), from $ENV{MIN_REMOVALS_TIME_FROM}")

# What each package holds: the tarball the statically linked program where
# the build made one, with the notices of the libraries linked into it, and
# the documents; the zip the components set in
# cmake/Packaging.cmake, the program and the documents. The .deb, not made
# from components, holds what `cmake --install` installs: the program,
# dynamically linked, and the documents.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENTS_ALL ${CPACK_MIN_REMOVALS_TARBALL_PROGRAM} docs)
endif()

# The tarball and the zip record each file's owner as it is on disk (the
# .deb says root whoever makes it): for a release's bytes, cpack runs as root
# or under fakeroot.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(uid MATCHES "^[1-9][0-9]*$")
    message(WARNING "The ${CPACK_GENERATOR} package will name user ${uid} as its files' owner: for the same bytes"
                    " as a release build, run cpack as root or under fakeroot")
  endif()
endif()

# Once the files to pack are installed, every directory among them is made
# rwxr-xr-x whatever the umask; once a .deb is made, its Installed-Size is
# set as Debian counts it. A cross build's .deb names its architecture
# (cmake/Packaging.cmake), which dpkg-shlibdeps is told as a cross build tells
# it, so that it looks for the libraries in that architecture's folders.
set(CPACK_PRE_BUILD_SCRIPTS "${source}/cmake/PackageDirectories.cmake")
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_POST_BUILD_SCRIPTS "${source}/cmake/DebInstalledSize.cmake")
  if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
  endif()
endif()
