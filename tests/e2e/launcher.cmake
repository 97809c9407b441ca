# End-to-end runs of the launcher. Headless: the cases of
# tests/fixtures/launcher/e2e/ (see tests/support/e2e_case.cmake). In a real
# terminal (tmux): the missing program's message stays readable until a key,
# which it takes for itself, or until three seconds have passed. This file
# serves twice: included, it adds the tests; run with -P, it is the tmux test.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  include(${CMAKE_SOURCE_DIR}/tests/support/e2e_cases.cmake)
  vx_e2e_cases(e2e vornex ${CMAKE_CURRENT_LIST_DIR}/../fixtures/launcher/e2e)
  add_test(NAME e2e_launcher_tmux_missing_program
           COMMAND ${CMAKE_COMMAND} -DVORNEX=$<TARGET_FILE:vornex> -DMODE=tmux
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/launcher_e2e
                   -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(e2e_launcher_tmux_missing_program PROPERTIES TIMEOUT 60)
  return()
endif()

if(MODE STREQUAL "tmux")
  find_program(TMUX tmux)
  if(NOT TMUX)
    message(FATAL_ERROR "tmux is not installed: the launcher cannot be tested in a terminal")
  endif()
  string(RANDOM LENGTH 8 tag)
  set(dir "${WORK}/${tag}")
  # The server's socket lives in the private folder and goes with it.
  set(sock "${dir}/tmux.sock")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}/prog" "${dir}/data")
  file(COPY "${VORNEX}" DESTINATION "${dir}/prog")
  # No sibling and a PATH that holds nothing: no program of the package is found.
  set(shell_line "cd '${dir}/data' && env PATH=/nonexistent TERM=xterm-256color LC_ALL=C.UTF-8 '${dir}/prog/vornex'; echo EXITED $?; sleep 60")

  function(tm)
    execute_process(COMMAND ${TMUX} -S ${sock} -f /dev/null ${ARGN}
                    OUTPUT_VARIABLE out ERROR_QUIET)
    set(tm_out "${out}" PARENT_SCOPE)
  endfunction()
  function(finish failure)
    tm(capture-pane -p -t t)
    tm(kill-server)
    file(REMOVE_RECURSE "${dir}")
    if(failure)
      message(FATAL_ERROR "${failure}; the terminal shows:\n${tm_out}")
    endif()
  endfunction()
  # wait_for(TEXT SHOWN TENTHS): until TEXT is on the screen (SHOWN true) or
  # off it (false), for at most TENTHS tenths of a second.
  function(wait_for text shown tenths)
    foreach(i RANGE ${tenths})
      tm(capture-pane -p -t t)
      string(FIND "${tm_out}" "${text}" at)
      if((shown AND at GREATER -1) OR (NOT shown AND at EQUAL -1))
        return()
      endif()
      execute_process(COMMAND sleep 0.1)
    endforeach()
    if(shown)
      finish("never showed [${text}]")
    else()
      finish("[${text}] never went away")
    endif()
  endfunction()
  function(still_there text)
    tm(capture-pane -p -t t)
    string(FIND "${tm_out}" "${text}" at)
    if(at EQUAL -1)
      finish("[${text}] was gone too early")
    endif()
  endfunction()

  # Not through tm(): the shell line's semicolons would split it.
  execute_process(COMMAND ${TMUX} -S ${sock} -f /dev/null new-session -d -s t -x 80 -y 25
                          "${shell_line}")
  tm(set-option -g escape-time 0)
  wait_for("Your choices are:" TRUE 50)

  # Item 2: the message, still there half a second later; a key dismisses it
  # and is not taken by the menu (Esc would have ended the launcher).
  tm(send-keys -t t Down Enter)
  wait_for("Bad command or file name" TRUE 20)
  execute_process(COMMAND sleep 0.5)
  still_there("Bad command or file name")
  tm(send-keys -t t Escape)
  wait_for("Bad command or file name" FALSE 10)
  wait_for("Your choices are:" TRUE 10)
  execute_process(COMMAND sleep 0.3)
  still_there("Your choices are:")

  # Without a key it goes by itself, after about three seconds.
  tm(send-keys -t t Enter)
  wait_for("Bad command or file name" TRUE 20)
  execute_process(COMMAND sleep 1)
  still_there("Bad command or file name")
  wait_for("Bad command or file name" FALSE 50)
  wait_for("Your choices are:" TRUE 10)

  tm(send-keys -t t Escape)
  wait_for("EXITED 0" TRUE 30)
  finish("")
endif()
