# The updater's test is plain C++ (no Qt): it checks the Updater class with short waits and the
# built updater program, natively and, cross-compiled with MinGW, under Wine.
add_executable(restarted_program ${CMAKE_CURRENT_LIST_DIR}/restarted_program.cpp)
target_link_libraries(restarted_program PRIVATE pindle_settings)
add_executable(updater_test ${CMAKE_CURRENT_LIST_DIR}/updater_test.cpp)
target_link_libraries(updater_test PRIVATE pindle_updater pindle_settings)
add_test(NAME updater_test COMMAND updater_test $<TARGET_FILE:updater> $<TARGET_FILE:restarted_program>)
add_dependencies(unit_tests updater_test updater restarted_program)
set_tests_properties(updater_test PROPERTIES TIMEOUT 300)

if(COMMAND add_wine_test)
  set(windows_updater_sources ${PROJECT_SOURCE_DIR}/src/updater/Updater.cpp
                              ${PROJECT_SOURCE_DIR}/src/updater/win/UpdaterPlatform.cpp)
  add_windows_program(updater ${PROJECT_SOURCE_DIR}/src/updater ${PROJECT_SOURCE_DIR}/src/updater/main.cpp
                      ${windows_updater_sources})
  add_windows_program(updater_test ${PROJECT_SOURCE_DIR}/src/updater ${CMAKE_CURRENT_LIST_DIR}/updater_test.cpp
                      ${windows_updater_sources})
  add_windows_program(restarted_program ${PROJECT_SOURCE_DIR}/src/updater
                      ${CMAKE_CURRENT_LIST_DIR}/restarted_program.cpp)
  add_wine_test(updater_test_wine ${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh ${PINDLE_WINE_DIR})
endif()
