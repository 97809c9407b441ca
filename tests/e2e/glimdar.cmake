# Headless runs of glimdar on hand-written reports. Each case is a folder of
# tests/fixtures/display/e2e/ as tests/support/e2e_case.cmake describes; the
# reports and saved drawings stay beside it in tests/fixtures/display/.
include(${CMAKE_SOURCE_DIR}/tests/support/e2e_cases.cmake)
vx_e2e_cases(glimdar_e2e glimdar ${CMAKE_CURRENT_LIST_DIR}/../fixtures/display/e2e TIMEOUT 60)
