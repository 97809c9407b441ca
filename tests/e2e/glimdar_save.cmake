# glimdar --save against the A command (tests/e2e/glimdar_save.sh).
add_test(NAME glimdar_save_e2e
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/glimdar_save.sh $<TARGET_FILE_DIR:glimdar>
                 ${CMAKE_CURRENT_LIST_DIR}/../fixtures/display ${CMAKE_CURRENT_BINARY_DIR}/glimdar_save)
set_tests_properties(glimdar_save_e2e PROPERTIES TIMEOUT 60)
