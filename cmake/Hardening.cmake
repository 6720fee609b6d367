# Hardening for the builds that are packaged. Each flag this file adds:
#   -fPIE, -pie                 a position-independent executable, for address
#                               randomisation (CMAKE_POSITION_INDEPENDENT_CODE)
#   -U_FORTIFY_SOURCE,
#   -D_FORTIFY_SOURCE=2         libc calls checked against the sizes the compiler knows
#   -fstack-protector-strong    a canary in each function with a local array or address taken
#   -fstack-clash-protection    a large stack frame touched page by page, so it cannot jump the guard page
#   -z relro, -z now            the relocations resolved at start-up, then made read-only
# Debian 12's dpkg-buildflags (1.21.23) with hardening=+all gives
# -D_FORTIFY_SOURCE=2, -fstack-protector-strong and -z relro, -z now, and
# leaves PIE to the compiler's default; it gives neither -U_FORTIFY_SOURCE nor
# -fstack-clash-protection.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# A compiler that defines _FORTIFY_SOURCE itself (Ubuntu's) must not see a redefinition.
add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection)
add_link_options(LINKER:-z,relro LINKER:-z,now)
