# The updater's test is plain C++ (no Qt): it checks the Updater class with short waits and the
# built updater program, natively and, cross-compiled with MinGW, under Wine.
add_executable(restarted_program ${CMAKE_CURRENT_LIST_DIR}/restarted_program.cpp)
target_link_libraries(restarted_program PRIVATE pindle_settings)
add_executable(updater_test ${CMAKE_CURRENT_LIST_DIR}/updater_test.cpp)
target_link_libraries(updater_test PRIVATE pindle_updater pindle_settings)
add_test(NAME updater_test COMMAND updater_test $<TARGET_FILE:updater> $<TARGET_FILE:restarted_program>)
add_dependencies(unit_tests updater_test updater restarted_program)
set_tests_properties(updater_test PROPERTIES TIMEOUT 300)

# The Wine run has no Qt in it and is slow: the Qt 5 tree runs it, the Qt 6 one doesn't again.
if(NOT WIN32 AND NOT PINDLE_QT6)
  add_test(NAME updater_test_wine
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh
                   ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/updater_wine)
  set_tests_properties(updater_test_wine PROPERTIES TIMEOUT 600 LABELS wine
                       ENVIRONMENT PINDLE_WERROR=$<BOOL:${PINDLE_WERROR}>)
endif()
