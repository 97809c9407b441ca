# vx_e2e_cases(PREFIX PROGRAM CASES [TIMEOUT seconds] [SIBLINGS targets...]):
# one CTest test PREFIX_<case> for each folder of CASES holding a keys.txt,
# run by e2e_case.cmake on the program of the target PROGRAM. SIBLINGS are
# the programs a case run apart finds beside it.
set(VX_E2E_CASE_RUNNER ${CMAKE_CURRENT_LIST_DIR}/e2e_case.cmake)

function(vx_e2e_cases prefix program cases)
  cmake_parse_arguments(E "" "TIMEOUT" "SIBLINGS" ${ARGN})
  if(NOT E_TIMEOUT)
    set(E_TIMEOUT 120)
  endif()
  set(siblings "")
  foreach(target ${E_SIBLINGS})
    list(APPEND siblings "$<TARGET_FILE:${target}>")
  endforeach()
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${cases}/*)
  foreach(case_dir ${dirs})
    if(IS_DIRECTORY ${case_dir} AND EXISTS ${case_dir}/keys.txt)
      get_filename_component(case ${case_dir} NAME)
      add_test(NAME ${prefix}_${case}
               COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DCASE_DIR=${case_dir}
                       "-DSIBLINGS=${siblings}" -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${prefix}/${case}
                       -P ${VX_E2E_CASE_RUNNER})
      set_tests_properties(${prefix}_${case} PROPERTIES TIMEOUT ${E_TIMEOUT})
    endif()
  endforeach()
endfunction()
