# Headless runs of the analysis program. Each case is a folder of
# tests/fixtures/analysis/e2e/ as tests/support/e2e_case.cmake describes: the
# data files, keys.txt and expect.cmake.
include(${CMAKE_SOURCE_DIR}/tests/support/e2e_cases.cmake)
vx_e2e_cases(fenlak_e2e fenlak ${CMAKE_CURRENT_LIST_DIR}/../fixtures/analysis/e2e)
