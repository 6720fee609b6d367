# Run by cpack once it has installed what it packs (CPACK_PRE_BUILD_SCRIPTS,
# set by cmake/PackageConfig.cmake): every directory there becomes
# rwxr-xr-x. The install makes directories with permissions the umask takes
# from (CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS or not), so a umask of 077
# would show in the packages as rwx------. Files are installed with
# permissions of their own.
file(CHMOD_RECURSE "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
