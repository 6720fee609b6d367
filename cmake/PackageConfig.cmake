# Read by cpack (CPACK_PROJECT_CONFIG_FILE) before it makes each package.

# Every file, directory and archive member in the packages, and the header of
# the .exe (which strip stamps), gets one time stamp, SOURCE_DATE_EPOCH
# (seconds since 1970-01-01 UTC), whatever the time of the build, so that two
# builds of one commit give the same bytes. It is, the first that applies:
#   - SOURCE_DATE_EPOCH from the environment, where it is set;
#   - the time of the last commit, where the sources are a git checkout;
#   - the date of doc/changelog's newest entry (a source tarball without git).
# A checkout whose last commit git cannot tell is an error, not a reason to
# take another time stamp than a release build of the same commit. It is
# chosen before the first package of a cpack run and kept in the environment
# for the others, which do not see this file's variables.
set(source "${CPACK_MIN_REMOVALS_SOURCE_DIR}")
if(NOT DEFINED ENV{MIN_REMOVALS_TIME_FROM})
  set(from "SOURCE_DATE_EPOCH in the environment")
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    if(EXISTS "${source}/.git")
      set(from "the last commit")
      set(ask git -c "safe.directory=${source}" -C "${source}" log -1 --format=%ct)
    else()
      set(from "doc/changelog's newest entry")
      set(ask dpkg-parsechangelog -l "${source}/doc/changelog" -S Timestamp)
    endif()
    execute_process(
      COMMAND ${ask}
      OUTPUT_VARIABLE time
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_VARIABLE complaint
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT time MATCHES "^[0-9]+$")
      message(FATAL_ERROR "The packages take their time stamp from ${from}, which '${ask}' did not tell"
                          " (to package without it, set SOURCE_DATE_EPOCH): ${status}\n${complaint}")
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${time}")
  endif()
  set(ENV{MIN_REMOVALS_TIME_FROM} "${from}")
endif()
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
