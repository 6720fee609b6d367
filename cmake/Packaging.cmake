# Packages: `cpack --preset release` makes a Debian package and a tarball, each
# with the program and its manual page, from the release build; `cpack
# --preset windows` makes a zip with the .exe and the README from the Windows
# build.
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
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
