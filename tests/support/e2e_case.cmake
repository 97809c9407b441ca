# One end-to-end case of any program of the package, run headless (cmake -P).
# The case is a folder: the data files (copied into a fresh working folder),
# keys.txt (the key script) and expect.cmake, which may set
#   RUN_ARGS            arguments after the platform options
#   EXPECT_STATUS       exit status (default 0)
#   EXPECT_SCREEN       regular expressions the snapshots must contain
#   EXPECT_NO_SCREEN    regular expressions they must not contain
#   EXPECT_FILES        files the run must leave in the working folder
#   EXPECT_NO_FILES     files that must not be there afterwards
#   EXPECT_GOLDEN       pairs: working-folder file, case file (byte for byte)
#   EXPECT_FILE_MATCHES pairs: working-folder file, regular expression its text must contain
#   EXPECT_CONTAINS     the same, and a file that fails is shown whole
# Files named golden* stay in the case folder. Given PROGRAM, CASE_DIR, WORK.
cmake_policy(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/golden.cmake)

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

execute_process(COMMAND ${PROGRAM} --keys=${CASE_DIR}/keys.txt --screen=${WORK}/screen.txt ${RUN_ARGS}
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

# check_pairs(LIST SHOW): each file of the pairs must match its expression.
function(check_pairs pairs show)
  list(LENGTH pairs n)
  if(n EQUAL 0)
    return()
  endif()
  set(found "")
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} got)
    list(GET pairs ${j} re)
    if(NOT EXISTS ${WORK}/${got})
      string(APPEND found "missing file: ${got}\n")
    else()
      file(READ ${WORK}/${got} text)
      if(NOT text MATCHES "${re}")
        string(APPEND found "${got} lacks: ${re}\n")
        if(show)
          string(APPEND found "--- ${got}:\n${text}\n")
        endif()
      endif()
    endif()
  endforeach()
  set(failures "${failures}${found}" PARENT_SCOPE)
endfunction()
check_pairs("${EXPECT_FILE_MATCHES}" FALSE)
check_pairs("${EXPECT_CONTAINS}" TRUE)

list(LENGTH EXPECT_GOLDEN golden_len)
if(golden_len GREATER 0)
  math(EXPR last "${golden_len} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET EXPECT_GOLDEN ${i} got)
    list(GET EXPECT_GOLDEN ${j} want)
    vx_first_difference(${WORK}/${got} ${CASE_DIR}/${want} diff)
    if(diff)
      string(APPEND failures "${diff}\n${got} differs from ${want}\n")
    endif()
  endforeach()
endif()

if(failures)
  message(FATAL_ERROR "${failures}--- stderr:\n${err}\n--- screens:\n${screen}")
endif()
