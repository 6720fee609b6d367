# The text files in the Windows zip, beside bin/min-removals.exe, each with
# its lines ending in CR LF, as Notepad before Windows 10 needs them:
#   README.txt        doc/README-windows.txt, for someone who has unzipped it
#   LICENSE.txt       LICENSE, named so that a double-click opens it
#   min-removals.txt  the manual page as text (cmake/ManualText.cmake), given
#                     the number register `windows`, which adds what a Windows
#                     reader needs, and a footer naming this program and its
#                     version rather than the system it is rendered on
#   batch.txt         the batch that README.txt's commands answer, and
#   batches/          the input files its loop answers (examples/windows/)
# A checkout whose files already end their lines in CR LF (git's autocrlf)
# gives the same bytes.
#
# Included from the project, it adds the target; run as a script (cmake -P)
# by that target, it writes INPUT into OUTPUT with CR LF line ends.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${OUTPUT}" "${text}")
  return()
endif()

find_program(MANDOC_PROGRAM mandoc)
find_program(COL_PROGRAM col)
if(NOT MANDOC_PROGRAM OR NOT COL_PROGRAM)
  message(FATAL_ERROR "The Windows build renders the manual page as text with mandoc and col"
                      " (Debian: mandoc, bsdextrautils)")
endif()
set(documents)
# A text file for the zip: `name` (a path under the zip's top folder) from `source`, in CR LF lines.
function(zip_document name source)
  set(output "${PROJECT_BINARY_DIR}/docs/${name}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${source}" "-DOUTPUT=${output}" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    DEPENDS "${source}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Writing ${name} for the zip"
    VERBATIM)
  get_filename_component(folder "${name}" DIRECTORY)
  install(FILES "${output}" DESTINATION "./${folder}" COMPONENT docs)
  set(documents ${documents} "${output}" PARENT_SCOPE)
endfunction()

set(manual "${PROJECT_BINARY_DIR}/docs/min-removals.txt.lf")
add_custom_command(
  OUTPUT "${manual}"
  COMMAND "${CMAKE_COMMAND}" -DWINDOWS=ON "-DOS=${PROJECT_NAME} ${PROJECT_VERSION}" "-DOUTPUT=${manual}" -P
          "${PROJECT_SOURCE_DIR}/cmake/ManualText.cmake"
  DEPENDS "${PROJECT_SOURCE_DIR}/doc/min-removals.1" "${PROJECT_SOURCE_DIR}/cmake/ManualText.cmake"
  COMMENT "Rendering the manual page as text for the zip"
  VERBATIM)

zip_document(README.txt "${PROJECT_SOURCE_DIR}/doc/README-windows.txt")
zip_document(LICENSE.txt "${PROJECT_SOURCE_DIR}/LICENSE")
zip_document(min-removals.txt "${manual}")
zip_document(batch.txt "${PROJECT_SOURCE_DIR}/examples/windows/batch.txt")
zip_document("batches/week 1.txt" "${PROJECT_SOURCE_DIR}/examples/windows/batches/week 1.txt")
zip_document("batches/week 2.txt" "${PROJECT_SOURCE_DIR}/examples/windows/batches/week 2.txt")
add_custom_target(windows_docs ALL DEPENDS ${documents})
