# The command-line form prints the summary table's lines on standard output:
# the header, then the very line that went to NAME.tsv for each report.
# Included, it adds the test; run with -P, it is the test.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_test(NAME e2e_batch_summary_lines
           COMMAND ${CMAKE_COMMAND} -DFENLAK=$<TARGET_FILE:fenlak>
                   -DDATA=${CMAKE_CURRENT_LIST_DIR}/../fixtures/analysis/e2e/dis_worked/worked.DIS
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/batch_summary_e2e -P ${CMAKE_CURRENT_LIST_FILE})
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${DATA} DESTINATION ${WORK})
execute_process(COMMAND ${FENLAK} -q --job=nj worked.DIS WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "fenlak ended with ${status}: ${err}")
endif()
file(WRITE ${WORK}/stdout.txt "${out}")
include(${CMAKE_CURRENT_LIST_DIR}/../support/golden.cmake)
vx_first_difference(${WORK}/stdout.txt ${WORK}/worked.tsv differ)
if(differ)
  message(FATAL_ERROR "${differ}\nstandard output is not the table worked.tsv")
endif()
if(NOT out MATCHES "^report\tserial\tkind\t.*\nworked0000\\.tre\t0000\tNJ\t")
  message(FATAL_ERROR "unexpected lines:\n${out}")
endif()
