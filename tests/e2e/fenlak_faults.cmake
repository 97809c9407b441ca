# fenlak killed in the middle of its files, two runs in one folder, file-size
# and memory limits.
if(VORNEX_SANITIZE)
  set(VX_SANITIZED 1)
else()
  set(VX_SANITIZED 0)
endif()
add_test(NAME fenlak_e2e_faults
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/fenlak_faults.sh $<TARGET_FILE:fenlak> ${VX_SANITIZED})
set_tests_properties(fenlak_e2e_faults PROPERTIES TIMEOUT 600)
