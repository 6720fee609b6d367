# Cross-compiles for 64-bit Windows with MinGW-w64 (Debian:
# g++-mingw-w64-x86-64-posix), statically linked, and runs the tests under
# Wine (Debian: wine and wine64): a build with the tests, as the presets are,
# does not configure without it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
# The .exe's version information (src/version.rc.in), compiled by windres
# (Debian: binutils-mingw-w64-x86-64, which the compiler brings).
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# No MinGW runtime DLLs to ship beside the .exe, and no time stamp in its
# header: the linker writes the time of the link there unless told not to.
# (cpack's strip stamps the packaged .exe with SOURCE_DATE_EPOCH, the time
# of the last commit: see cmake/PackageConfig.cmake.)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# Wine runs with the address space laid out without randomisation (setarch
# -R, from util-linux). Randomised, the loader's heap now and then lands
# where Wine must map the Windows shared user data at its fixed address, and
# the run ends at once with status 1 and nothing written (about one run in
# 10,000 on these machines: "failed to map the shared user data: c0000018").
find_program(WINE_PROGRAM NAMES wine wine64)
find_program(SETARCH_PROGRAM NAMES setarch)
if(WINE_PROGRAM AND SETARCH_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${SETARCH_PROGRAM};-R;${WINE_PROGRAM}")
elseif(WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${WINE_PROGRAM}")
endif()
