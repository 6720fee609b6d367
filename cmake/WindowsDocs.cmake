# The manual page as plain text, for the Windows zip, which has no man:
# `mandoc -T ascii`, with its overstrikes (a character, a backspace, the
# character again for bold; an underscore and a backspace for underline)
# taken out.
#
# Included from the project, it adds the target; run as a script (cmake -P)
# by that target, it renders MANUAL into OUTPUT with MANDOC.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND "${MANDOC}" -T ascii "${MANUAL}" OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
  string(ASCII 8 backspace)
  string(REGEX REPLACE "[^${backspace}]${backspace}" "" text "${text}")
  file(WRITE "${OUTPUT}" "${text}")
  return()
endif()

find_program(MANDOC_PROGRAM mandoc)
if(NOT MANDOC_PROGRAM)
  message(FATAL_ERROR "The Windows build renders the manual page with mandoc (Debian: mandoc)")
endif()
set(manual_text "${PROJECT_BINARY_DIR}/docs/min-removals.txt")
add_custom_command(
  OUTPUT "${manual_text}"
  COMMAND "${CMAKE_COMMAND}" "-DMANDOC=${MANDOC_PROGRAM}" "-DMANUAL=${PROJECT_SOURCE_DIR}/doc/min-removals.1"
          "-DOUTPUT=${manual_text}" -P "${CMAKE_CURRENT_LIST_FILE}"
  DEPENDS "${PROJECT_SOURCE_DIR}/doc/min-removals.1" "${CMAKE_CURRENT_LIST_FILE}"
  COMMENT "Rendering the manual page as text"
  VERBATIM)
add_custom_target(manual_text ALL DEPENDS "${manual_text}")
install(FILES "${manual_text}" DESTINATION . COMPONENT docs)
