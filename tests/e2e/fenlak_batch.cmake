# fenlak's command-line form against the screen's run (tests/e2e/fenlak_batch.sh).
add_test(NAME fenlak_batch_e2e
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fenlak_batch.sh $<TARGET_FILE_DIR:fenlak>
                 ${PROJECT_SOURCE_DIR}/examples ${CMAKE_CURRENT_BINARY_DIR}/fenlak_batch)
set_tests_properties(fenlak_batch_e2e PROPERTIES TIMEOUT 300)
