# Read by cpack (from cmake/PackageConfig.cmake) for a cross build's .deb:
# sets its Depends from the libraries the program was linked against.
#
# dpkg-shlibdeps alone cannot: dpkg knows no packages of the target
# architecture here, only the cross compiler's copies of its libraries
# (libc6-arm64-cross and the like, under CPACK_MIN_REMOVALS_SYSROOT). So
# dpkg-shlibdeps reads those copies, which the program was linked against, and
# the records their packages keep. Their shlibs files name the target's own
# packages ("libc6:arm64 (>= 2.36)"), their symbols files the cross package
# ("libgcc-s1-arm64-cross (>= 3.0)"). Each becomes the target's package name
# ("libc6", "libgcc-s1"); where no version is given ("libstdc++6:arm64"), the
# one of the copy the program was linked against becomes the least version
# accepted, which can be stricter than needed, never looser.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(arch "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")

file(MAKE_DIRECTORY "${CPACK_MIN_REMOVALS_WORK_DIR}/debian")
file(WRITE "${CPACK_MIN_REMOVALS_WORK_DIR}/debian/control"
     "Source: ${CPACK_PACKAGE_NAME}\n\nPackage: ${CPACK_PACKAGE_NAME}\nArchitecture: ${arch}\n")
execute_process(
  COMMAND dpkg-shlibdeps -O "-l${CPACK_MIN_REMOVALS_SYSROOT}/lib" "${CPACK_MIN_REMOVALS_PROGRAM}"
  WORKING_DIRECTORY "${CPACK_MIN_REMOVALS_WORK_DIR}"
  OUTPUT_VARIABLE found
  ERROR_VARIABLE complaints
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps failed on ${CPACK_MIN_REMOVALS_PROGRAM}:\n${complaints}")
endif()
string(REPLACE ", " ";" found "${CMAKE_MATCH_1}")

set(depends)
foreach(dependency IN LISTS found)
  if(NOT dependency MATCHES "^([a-z0-9.+-]+)(:${arch})?( \\([<>=]+ [^)]+\\))?$")
    message(FATAL_ERROR "Cannot read the dependency '${dependency}' from dpkg-shlibdeps")
  endif()
  set(version "${CMAKE_MATCH_3}")
  string(REGEX REPLACE "-${arch}-cross$" "" package "${CMAKE_MATCH_1}")
  if(NOT version)
    execute_process(
      COMMAND dpkg-query -W -f=\${Version} "${package}-${arch}-cross"
      OUTPUT_VARIABLE linked
      COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "-[^-]*$" "" linked "${linked}")
    set(version " (>= ${linked})")
  endif()
  list(APPEND depends "${package}${version}")
endforeach()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
message(STATUS "CPack: Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
