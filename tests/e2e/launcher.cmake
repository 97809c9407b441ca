# End-to-end run of the launcher: the menu, a missing program (praxol) and
# back, then Quit by its hot letter on a cleared screen. This file serves
# twice: included, it adds the test; run with -P, it is the test.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_test(NAME e2e_launcher_menu_and_quit
           COMMAND ${CMAKE_COMMAND} -DVORNEX=$<TARGET_FILE:vornex>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/launcher_e2e
                   -P ${CMAKE_CURRENT_LIST_FILE})
  return()
endif()

string(RANDOM LENGTH 8 tag)
set(dir "${WORK}/${tag}")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}/prog" "${dir}/data")
# A private copy, so that no sibling program of the build is found.
file(COPY "${VORNEX}" DESTINATION "${dir}/prog")
file(WRITE "${dir}/keys" "snap menu\nDown Enter\nsnap back\nq q\n")
execute_process(COMMAND "${dir}/prog/vornex" "--keys=${dir}/keys" "--screen=${dir}/screen"
                WORKING_DIRECTORY "${dir}/data" RESULT_VARIABLE status
                OUTPUT_QUIET ERROR_QUIET)
file(READ "${dir}/screen" screen)
file(REMOVE_RECURSE "${dir}")

if(NOT status EQUAL 0)
  message(FATAL_ERROR "vornex ended with status ${status}")
endif()
string(FIND "${screen}" "  Your choices are: " title_at)
if(title_at LESS 0)
  message(FATAL_ERROR "no menu title in the snapshots:\n${screen}")
endif()
string(REGEX MATCH "=== snap [0-9]+ back" back "${screen}")
if(NOT back)
  message(FATAL_ERROR "the menu did not come back after the missing program:\n${screen}")
endif()
string(REGEX MATCH "=== snap [0-9]+ exit 0\n(.*)$" last "${screen}")
if(NOT last)
  message(FATAL_ERROR "no final snapshot with status 0:\n${screen}")
endif()
string(REGEX REPLACE "[ \n]" "" rest "${CMAKE_MATCH_1}")
if(NOT rest STREQUAL "")
  message(FATAL_ERROR "the screen was not cleared at the end:\n${CMAKE_MATCH_1}")
endif()
