# The documents in the Windows zip, beside bin/min-removals.exe, each a text
# file whose lines end in CR LF, as Notepad before Windows 10 needs them:
#   README.txt        doc/README-windows.txt, for someone who has unzipped it
#   LICENSE           the licence
#   min-removals.txt  the manual page as plain text: `mandoc -T ascii`, with
#                     its overstrikes (a character, a backspace, the character
#                     again for bold; an underscore and a backspace for
#                     underline) taken out. The page is given the number
#                     register `windows` first, which adds what a Windows user
#                     needs to know at its top (that its examples are for a
#                     Unix shell, and README.txt for Command Prompt and
#                     PowerShell), and its footer names this program and its
#                     version (-I os=) rather than the system it is rendered
#                     on, which a bare .Os names (Debian), so that the same
#                     sources give the same text anywhere
# A checkout whose files already end their lines in CR LF (git's autocrlf)
# gives the same bytes.
#
# Included from the project, it adds the target; run as a script (cmake -P)
# by that target, it writes INPUT into OUTPUT, rendered with MANDOC first
# where MANDOC is given, its footer naming OS.
if(CMAKE_SCRIPT_MODE_FILE)
  if(MANDOC)
    file(READ "${INPUT}" page)
    file(WRITE "${OUTPUT}.roff" ".nr windows 1\n${page}")
    execute_process(COMMAND "${MANDOC}" -T ascii -I "os=${OS}" "${OUTPUT}.roff" OUTPUT_VARIABLE text
                    COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE "${OUTPUT}.roff")
    string(ASCII 8 backspace)
    string(REGEX REPLACE "[^${backspace}]${backspace}" "" text "${text}")
  else()
    file(READ "${INPUT}" text)
  endif()
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${OUTPUT}" "${text}")
  return()
endif()

find_program(MANDOC_PROGRAM mandoc)
if(NOT MANDOC_PROGRAM)
  message(FATAL_ERROR "The Windows build renders the manual page with mandoc (Debian: mandoc)")
endif()
# A document written for the zip: `name` from `source`, through `mandoc` where given.
set(documents)
function(zip_document name source)
  set(output "${PROJECT_BINARY_DIR}/docs/${name}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DMANDOC=${ARGN}" "-DOS=${PROJECT_NAME} ${PROJECT_VERSION}"
            "-DINPUT=${PROJECT_SOURCE_DIR}/${source}" "-DOUTPUT=${output}" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    DEPENDS "${PROJECT_SOURCE_DIR}/${source}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Writing ${name} for the zip"
    VERBATIM)
  set(documents ${documents} "${output}" PARENT_SCOPE)
endfunction()
zip_document(README.txt doc/README-windows.txt)
zip_document(LICENSE LICENSE)
zip_document(min-removals.txt doc/min-removals.1 "${MANDOC_PROGRAM}")
add_custom_target(windows_docs ALL DEPENDS ${documents})
install(FILES ${documents} DESTINATION . COMPONENT docs)
