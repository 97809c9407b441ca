# Headless runs of the analysis program. Each case is a folder of
# tests/fixtures/analysis/e2e/: the data files (copied into a fresh working
# folder), keys.txt (the key script) and expect.cmake, which may set
#   EXPECT_STATUS       exit status (default 0)
#   EXPECT_SCREEN       regular expressions the snapshots must contain
#   EXPECT_NO_SCREEN    regular expressions they must not contain
#   EXPECT_FILES        files the run must leave in the working folder
#   EXPECT_NO_FILES     files that must not be there afterwards
#   EXPECT_GOLDEN       pairs: working-folder file, fixture file (byte for byte)
# This file both registers the cases (included by tests/e2e) and runs one
# (cmake -P).

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(VX_FENLAK_E2E_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
  get_filename_component(VX_FENLAK_CASES ${CMAKE_CURRENT_LIST_DIR}/../fixtures/analysis/e2e ABSOLUTE)
  file(GLOB VX_FENLAK_CASE_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${VX_FENLAK_CASES}/*)
  foreach(case_dir ${VX_FENLAK_CASE_DIRS})
    if(IS_DIRECTORY ${case_dir} AND EXISTS ${case_dir}/keys.txt)
      get_filename_component(case ${case_dir} NAME)
      add_test(NAME fenlak_e2e_${case}
               COMMAND ${CMAKE_COMMAND} -DFENLAK=$<TARGET_FILE:fenlak> -DCASE_DIR=${case_dir}
                       -DWORK=${CMAKE_CURRENT_BINARY_DIR}/fenlak_e2e/${case} -P ${VX_FENLAK_E2E_SCRIPT})
      set_tests_properties(fenlak_e2e_${case} PROPERTIES TIMEOUT 120)
    endif()
  endforeach()
  return()
endif()

# ---- one run ----
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB inputs ${CASE_DIR}/*)
foreach(f ${inputs})
  get_filename_component(name ${f} NAME)
  if(NOT name STREQUAL "keys.txt" AND NOT name STREQUAL "expect.cmake" AND NOT name MATCHES "^golden")
    file(COPY ${f} DESTINATION ${WORK})
  endif()
endforeach()

set(EXPECT_STATUS 0)
include(${CASE_DIR}/expect.cmake)

execute_process(COMMAND ${FENLAK} --keys=${CASE_DIR}/keys.txt --screen=${WORK}/screen.txt
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 100)
file(READ ${WORK}/screen.txt screen)

set(failures "")
if(NOT status STREQUAL "${EXPECT_STATUS}")
  string(APPEND failures "exit status ${status}, expected ${EXPECT_STATUS}\n")
endif()
foreach(re ${EXPECT_SCREEN})
  if(NOT screen MATCHES "${re}")
    string(APPEND failures "screen lacks: ${re}\n")
  endif()
endforeach()
foreach(re ${EXPECT_NO_SCREEN})
  if(screen MATCHES "${re}")
    string(APPEND failures "screen shows: ${re}\n")
  endif()
endforeach()
foreach(f ${EXPECT_FILES})
  if(NOT EXISTS ${WORK}/${f})
    string(APPEND failures "missing file: ${f}\n")
  endif()
endforeach()
foreach(f ${EXPECT_NO_FILES})
  if(EXISTS ${WORK}/${f})
    string(APPEND failures "file should not exist: ${f}\n")
  endif()
endforeach()
list(LENGTH EXPECT_GOLDEN golden_len)
if(golden_len GREATER 0)
  math(EXPR last "${golden_len} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET EXPECT_GOLDEN ${i} got)
    list(GET EXPECT_GOLDEN ${j} want)
    if(NOT EXISTS ${WORK}/${got})
      string(APPEND failures "missing file: ${got}\n")
    else()
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${got} ${CASE_DIR}/${want}
                      RESULT_VARIABLE differ)
      if(differ)
        # The first differing line, to see what went wrong.
        file(STRINGS ${WORK}/${got} got_lines)
        file(STRINGS ${CASE_DIR}/${want} want_lines)
        list(LENGTH want_lines nw)
        set(k 0)
        foreach(w ${want_lines})
          list(LENGTH got_lines ng)
          if(k GREATER_EQUAL ng)
            string(APPEND failures "${got}: ends at line ${k}, expected: ${w}\n")
            break()
          endif()
          list(GET got_lines ${k} g)
          if(NOT g STREQUAL w)
            math(EXPR line "${k} + 1")
            string(APPEND failures "${got} line ${line}: got [${g}] expected [${w}]\n")
            break()
          endif()
          math(EXPR k "${k} + 1")
        endforeach()
        string(APPEND failures "${got} differs from ${want} (line ends or bytes)\n")
      endif()
    endif()
  endforeach()
endif()

if(failures)
  message(FATAL_ERROR "${failures}--- stderr:\n${err}\n--- screens:\n${screen}")
endif()
