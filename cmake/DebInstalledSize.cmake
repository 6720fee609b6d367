# Run by cpack after it has made a .deb (CPACK_POST_BUILD_SCRIPTS, set by
# cmake/PackageConfig.cmake). CPack adds the sizes the file system gives
# directories into Installed-Size (4 KiB each on ext4, a few bytes on tmpfs),
# so one commit built in two folders would give two packages. The package is
# unpacked, its Installed-Size taken from dpkg-gencontrol, which counts as
# Debian does whatever the file system, and it is packed again by dpkg-deb
# (files in name order, owned by root, dated SOURCE_DATE_EPOCH at the latest).
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${deb}.contents")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}.control" "Source: ${CPACK_PACKAGE_NAME}\n\nPackage: ${CPACK_PACKAGE_NAME}\nArchitecture: any\n")
  execute_process(COMMAND dpkg-deb --extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(
    COMMAND dpkg-gencontrol "-c${tree}.control" "-l${CPACK_MIN_REMOVALS_SOURCE_DIR}/doc/changelog" "-P${tree}" -O
    OUTPUT_VARIABLE counted ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "\nInstalled-Size: [0-9]+\n" size "${counted}")
  if(NOT size)
    message(FATAL_ERROR "dpkg-gencontrol gave no Installed-Size for ${deb}:\n${counted}")
  endif()

  execute_process(COMMAND dpkg-deb --control "${deb}" "${tree}/DEBIAN" COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "${size}" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build "${tree}" "${deb}" OUTPUT_QUIET
                          COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}" "${tree}.control")
  string(STRIP "${size}" size)
  message(STATUS "CPack: ${size}")
endforeach()
