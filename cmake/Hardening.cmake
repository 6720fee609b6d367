# The hardening Debian builds its packages with (dpkg-buildflags with
# hardening=+all), for the builds that are packaged: a position-independent
# executable, stack protection, fortified libc calls, and the relocations made
# read-only once resolved at start-up (RELRO with BIND_NOW).
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# A compiler that defines _FORTIFY_SOURCE itself (Ubuntu's) must not see a redefinition.
add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection)
add_link_options(LINKER:-z,relro LINKER:-z,now)
