# Headless runs that start praxol from the launcher. Each case is a folder
# of tests/fixtures/praxol/e2e/ as tests/support/e2e_case.cmake describes.
include(${CMAKE_SOURCE_DIR}/tests/support/e2e_cases.cmake)
vx_e2e_cases(e2e vornex ${CMAKE_CURRENT_LIST_DIR}/../fixtures/praxol/e2e TIMEOUT 60 SIBLINGS praxol)
