# glimdar's monochrome switch, end to end: the picker's colours with and
# without "/M". Included by tests/e2e/CMakeLists.txt to define the tests;
# run with -P to do one.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  file(WRITE "${WORK}/keys.txt" "snap pick Esc\n")
  file(WRITE "${WORK}/A.TRE" "x\r\n")
  execute_process(
    COMMAND "${GLIMDAR}" ${ARGS} --keys=keys.txt --screen=screen.txt --screen-attrs
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE rc)
  file(STRINGS "${WORK}/screen.txt" lines)
  if(NOT rc STREQUAL "1")
    message(FATAL_ERROR "exit status ${rc}, wanted 1 after Esc in the picker")
  endif()
  # The first snapshot: its label line, 25 text rows, "--- attr", 25 rows.
  list(FIND lines "--- attr" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no attributes in the snapshot")
  endif()
  # Cell (col, row) of the list's frame, path line and file entry.
  foreach(probe "2;1;${FRAME}" "10;2;${ITEM}" "4;4;${BAR}")
    list(GET probe 0 col)
    list(GET probe 1 row)
    list(GET probe 2 want)
    math(EXPR index "${at} + 1 + ${row}")
    list(GET lines ${index} attrs)
    math(EXPR offset "${col} * 2")
    string(SUBSTRING "${attrs}" ${offset} 2 got)
    if(NOT got STREQUAL want)
      message(FATAL_ERROR "attribute of (${col}, ${row}) is ${got}, wanted ${want}")
    endif()
  endforeach()
  return()
endif()

set(_vx_dt_script ${CMAKE_CURRENT_LIST_FILE})
function(vx_display_colour_test name args frame item bar)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND}
      -DGLIMDAR=$<TARGET_FILE:glimdar>
      "-DARGS=${args}"
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name}
      -DFRAME=${frame} -DITEM=${item} -DBAR=${bar}
      -P ${_vx_dt_script})
  # The colours depend on the terminal, which NO_COLOR makes monochrome.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "NO_COLOR=unset:")
endfunction()
# Colour: frame black on light grey, path yellow on blue, bar bright white on cyan.
vx_display_colour_test(glimdar_toolkit_colour_screen "" 70 1E 3F)
# /M: frame bright white on black, path light grey on black, bar black on grey.
vx_display_colour_test(glimdar_toolkit_mono_option "/M" 0F 07 70)
vx_display_colour_test(glimdar_toolkit_mono_bracket "[m" 0F 07 70)
