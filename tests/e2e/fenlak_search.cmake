# Headless runs of the analysis program's searches. Each case is a folder of
# tests/fixtures/analysis/search/e2e/ laid out as for fenlak.cmake, which runs
# it; expect.cmake may also set
#   EXPECT_CONTAINS   pairs: working-folder file, regular expression it must match

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(VX_FENLAK_SEARCH_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
  set(VX_FENLAK_RUNNER ${CMAKE_CURRENT_LIST_DIR}/fenlak.cmake)
  get_filename_component(VX_FENLAK_SEARCH_CASES ${CMAKE_CURRENT_LIST_DIR}/../fixtures/analysis/search/e2e ABSOLUTE)
  file(GLOB VX_FENLAK_SEARCH_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${VX_FENLAK_SEARCH_CASES}/*)
  foreach(case_dir ${VX_FENLAK_SEARCH_DIRS})
    if(IS_DIRECTORY ${case_dir} AND EXISTS ${case_dir}/keys.txt)
      get_filename_component(case ${case_dir} NAME)
      add_test(NAME fenlak_search_e2e_${case}
               COMMAND ${CMAKE_COMMAND} -DFENLAK=$<TARGET_FILE:fenlak> -DCASE_DIR=${case_dir}
                       -DWORK=${CMAKE_CURRENT_BINARY_DIR}/fenlak_search_e2e/${case} -DRUNNER=${VX_FENLAK_RUNNER}
                       -P ${VX_FENLAK_SEARCH_SCRIPT})
      set_tests_properties(fenlak_search_e2e_${case} PROPERTIES TIMEOUT 120)
    endif()
  endforeach()
  return()
endif()

# ---- one run ----
execute_process(COMMAND ${CMAKE_COMMAND} -DFENLAK=${FENLAK} -DCASE_DIR=${CASE_DIR} -DWORK=${WORK} -P ${RUNNER}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the run failed its expectations (see above)")
endif()

set(EXPECT_CONTAINS "")
include(${CASE_DIR}/expect.cmake)
set(failures "")
list(LENGTH EXPECT_CONTAINS n)
if(n GREATER 0)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET EXPECT_CONTAINS ${i} f)
    list(GET EXPECT_CONTAINS ${j} re)
    if(NOT EXISTS ${WORK}/${f})
      string(APPEND failures "missing file: ${f}\n")
    else()
      file(READ ${WORK}/${f} text)
      if(NOT text MATCHES "${re}")
        string(APPEND failures "${f} lacks: ${re}\n--- ${f}:\n${text}\n")
      endif()
    endif()
  endforeach()
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
