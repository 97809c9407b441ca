# praxol started from the launcher's item 2: vornex runs headless, its child
# praxol on the --child-keys script, both writing into one screen file. The
# programs are copied into a private folder, so the launcher finds this
# build's praxol beside itself. Included, this file adds the test; run with
# -P, it is the test.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_test(NAME e2e_praxol_from_launcher
           COMMAND ${CMAKE_COMMAND} -DVORNEX=$<TARGET_FILE:vornex> -DPRAXOL=$<TARGET_FILE:praxol>
                   -DREPORT=${CMAKE_CURRENT_LIST_DIR}/../fixtures/praxol/set/PRIM0000.tre
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/praxol_e2e
                   -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(e2e_praxol_from_launcher PROPERTIES TIMEOUT 60)
  return()
endif()

string(RANDOM LENGTH 8 tag)
set(dir "${WORK}/${tag}")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}/prog" "${dir}/data")
file(COPY "${VORNEX}" "${PRAXOL}" DESTINATION "${dir}/prog")
file(COPY "${REPORT}" DESTINATION "${dir}/data")
# Launcher: item 2, then Quit. praxol: past ".." to the report, open it,
# back to the table, quit.
file(WRITE "${dir}/keys" "Down Enter\nsnap back\nq q\n")
file(WRITE "${dir}/child" "Down Enter\nsnap child_table\nEnter\nsnap child_tree\nEsc Esc\n")
execute_process(COMMAND "${dir}/prog/vornex" "--keys=${dir}/keys" "--child-keys=${dir}/child"
                        "--screen=${dir}/screen"
                WORKING_DIRECTORY "${dir}/data" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
file(READ "${dir}/screen" screen)
file(GLOB left RELATIVE "${dir}/data" "${dir}/data/*")
file(REMOVE_RECURSE "${dir}")

if(NOT status EQUAL 0)
  message(FATAL_ERROR "vornex ended with status ${status}:\n${screen}")
endif()
foreach(want "=== snap [0-9]+ child_table\n  PRAXOL  [^\n]*/PRIM\\?\\?\\?\\?\\.tre"
             "\n►0000 NJ +4 K2P +1\\.300000"
             "=== snap [0-9]+ child_tree\n  PRIM0000\\.tre  NJ  4 OTUs  S = 1\\.300000"
             "=== snap [0-9]+ exit 0\n"
             "=== snap [0-9]+ back\n")
  if(NOT screen MATCHES "${want}")
    message(FATAL_ERROR "the snapshots lack ${want}:\n${screen}")
  endif()
endforeach()
# praxol's own end comes before the launcher's menu returns.
string(FIND "${screen}" "child_tree" tree_at)
string(REGEX MATCH "=== snap [0-9]+ back" back "${screen}")
string(FIND "${screen}" "${back}" back_at)
if(back_at LESS tree_at)
  message(FATAL_ERROR "the launcher's menu came back before praxol ran:\n${screen}")
endif()
if(NOT left STREQUAL "PRIM0000.tre")
  message(FATAL_ERROR "files were written: ${left}")
endif()
