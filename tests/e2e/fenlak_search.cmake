# Headless runs of the analysis program's searches. Each case is a folder of
# tests/fixtures/analysis/search/e2e/ laid out as for fenlak.cmake; their
# expect.cmake also uses EXPECT_CONTAINS (a file shown whole when it fails).
include(${CMAKE_SOURCE_DIR}/tests/support/e2e_cases.cmake)
vx_e2e_cases(fenlak_search_e2e fenlak ${CMAKE_CURRENT_LIST_DIR}/../fixtures/analysis/search/e2e)
