# glimdar's monochrome switch, end to end: the picker's colours with and
# without "/M". Each case is a folder of tests/fixtures/display/toolkit_e2e/
# as tests/support/e2e_case.cmake describes.
include(${CMAKE_SOURCE_DIR}/tests/support/e2e_cases.cmake)
vx_e2e_cases(glimdar_toolkit glimdar ${CMAKE_CURRENT_LIST_DIR}/../fixtures/display/toolkit_e2e)
