# The platform layer end to end, on its probe program: headless key scripts
# and snapshots, and the terminal back end inside tmux.
add_test(NAME platform_e2e_headless
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/platform_headless.sh $<TARGET_FILE:platform_probe>)
foreach(term xterm-256color tmux-256color screen-256color)
  add_test(NAME platform_e2e_tmux_${term}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/platform_tmux.sh $<TARGET_FILE:platform_probe> ${term})
  set_tests_properties(platform_e2e_tmux_${term} PROPERTIES TIMEOUT 60)
endforeach()
set_tests_properties(platform_e2e_headless PROPERTIES TIMEOUT 60)
