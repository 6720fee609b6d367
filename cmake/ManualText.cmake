# The manual page as plain text, as a reader sees it: mandoc's rendering with
# its overstrikes and tabs taken out by col -bx. The one rendering of the page
# as text: the Windows zip ships it, and the tests read the page through it.
#
#   cmake -DOUTPUT=<file> [-DWINDOWS=ON -DOS=<footer>] [-DWIDTH=<columns>] -P cmake/ManualText.cmake
#
# WINDOWS defines the number register `windows`, which adds what a Windows
# reader needs; OS names the system in the footer in place of the one it is
# rendered on, so that the same sources give the same text anywhere.
cmake_minimum_required(VERSION 3.25)
get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
find_program(MANDOC_PROGRAM mandoc)
find_program(COL_PROGRAM col)
if(NOT MANDOC_PROGRAM OR NOT COL_PROGRAM)
  message(FATAL_ERROR "The manual is rendered as text by mandoc and col (Debian: mandoc, bsdextrautils)")
endif()
file(READ "${source}/doc/min-removals.1" page)
if(WINDOWS)
  set(page ".nr windows 1\n${page}")
endif()
set(options -T ascii)
if(OS)
  list(APPEND options -I "os=${OS}")
endif()
if(WIDTH)
  list(APPEND options -O "width=${WIDTH}")
endif()
file(WRITE "${OUTPUT}.roff" "${page}")
execute_process(
  COMMAND "${MANDOC_PROGRAM}" ${options} "${OUTPUT}.roff"
  COMMAND "${COL_PROGRAM}" -bx
  OUTPUT_FILE "${OUTPUT}"
  RESULTS_VARIABLE statuses)
file(REMOVE "${OUTPUT}.roff")
if(NOT statuses STREQUAL "0;0")
  message(FATAL_ERROR "mandoc | col -bx failed: ${statuses}")
endif()
