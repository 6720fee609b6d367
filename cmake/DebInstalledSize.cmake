# Run by cpack after it has made a .deb (CPACK_POST_BUILD_SCRIPTS, set by
# cmake/PackageConfig.cmake): counts the package's Installed-Size again and
# builds the package anew with dpkg-deb.
#
# CPack adds up the sizes of the files and directories it packs, and a
# directory's size is what the file system of the build folder says: 4 KiB on
# ext4, a few bytes on tmpfs or XFS. So the same sources built in folders on
# two kinds of file system would give two .debs, their Installed-Size apart.
# Here it is counted as dpkg-gencontrol counts it: each directory 1 KiB, each
# other file its size rounded up to a whole KiB. dpkg-deb packs the files in
# name order, owned by root, stamped with SOURCE_DATE_EPOCH at the latest.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${deb}.contents")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)

  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
  set(kib 0)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^DEBIAN(/|$)")
      continue()
    elseif(IS_DIRECTORY "${tree}/${entry}")
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE "${tree}/${entry}" size)
      math(EXPR kib "${kib} + (${size} + 1023) / 1024")
    endif()
  endforeach()

  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" counted "${control}")
  if(NOT counted MATCHES "\nInstalled-Size: ${kib}\n")
    message(FATAL_ERROR "No Installed-Size in the control file of ${deb}:\n${control}")
  endif()
  file(WRITE "${tree}/DEBIAN/control" "${counted}")

  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build "${tree}" "${deb}" OUTPUT_QUIET
                          COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
  message(STATUS "CPack: Installed-Size: ${kib}")
endforeach()
