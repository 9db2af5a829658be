# End-to-end tests: each tests/e2e/test_<name>.sh runs the real program on a display of its own
# (see lib.sh) and is registered as e2e_<name>. Screenshots and failure logs go to build/e2e.
# The Qt 5 tree, the one ./scripts/run builds, runs them all; the Qt 6 tree runs the smoke test,
# which goes over the main road, and the unit tests.
function(add_e2e_test name timeout)
  add_test(NAME e2e_${name}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/test_${name}.sh $<TARGET_FILE:pindle> ${CMAKE_BINARY_DIR}/e2e ${ARGN})
  set_tests_properties(e2e_${name} PROPERTIES TIMEOUT ${timeout} LABELS e2e)
endfunction()

if(PINDLE_QT6)
  add_e2e_test(smoke 180)
  return()
endif()

foreach(name add_rule continuous_sorting first_rules learning one_instance preview_and_undo quit_during_import remembered_state
             rules_table
             sorting_editors_and_stops sorting_real_writers start_and_quit start_failure start_in_tray themes
             tray_while_dialog watch_folder_change watch_folders window_state windows_fit)
  add_e2e_test(${name} 180)
endforeach()
# The program run as an ordinary user, with another user's files in its watch folder: taking on
# that user's ids needs root, so elsewhere the test is skipped.
add_e2e_test(another_users_files 180)
set_tests_properties(e2e_another_users_files PROPERTIES SKIP_RETURN_CODE 77)
# Ends the program by signals at random moments of its moves, on two volumes; PINDLE_E2E_ROUNDS
# and PINDLE_E2E_SEED make a longer run or repeat one.
add_e2e_test(interrupted_moves 1500)
# The plug-in test drops the example plug-in, and then one that crashes, into the plug-in folder.
add_e2e_test(plugins 180 $<TARGET_FILE:counting_plugin> $<TARGET_FILE:test_module_crashing>)

# The main window's toolbar measured where a user sees it: Xvfb, openbox, the platform's fonts.
add_test(NAME e2e_toolbar_on_display
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_on_display.sh $<TARGET_FILE:pindle> ${CMAKE_BINARY_DIR}/e2e
                 $<TARGET_FILE:TestMainForm> toolbarFitsAtStartingSize)
set_tests_properties(e2e_toolbar_on_display PROPERTIES TIMEOUT 180 LABELS e2e)

if(UNIX AND NOT APPLE)
  add_e2e_test(package 600 ${CMAKE_BINARY_DIR})
endif()

# The update: a production build installed in a temporary folder with its updater, and the new
# version that the development hub offers.
add_executable(pindle_production ${CMAKE_CURRENT_LIST_DIR}/production_main.cpp)
target_link_libraries(pindle_production PRIVATE pindle_app pindle_settings)
add_executable(pindle_next_version ${CMAKE_CURRENT_LIST_DIR}/production_main.cpp)
target_link_libraries(pindle_next_version PRIVATE pindle_app pindle_settings)
target_compile_definitions(pindle_next_version PRIVATE PINDLE_NEXT_VERSION)
add_test(NAME e2e_update
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/test_update.sh $<TARGET_FILE:pindle> ${CMAKE_BINARY_DIR}/e2e
                 $<TARGET_FILE:pindle_production> $<TARGET_FILE:pindle_next_version> $<TARGET_FILE:updater>)
set_tests_properties(e2e_update PROPERTIES TIMEOUT 300 LABELS e2e)

# The longest tests start first, also in a fresh tree where ctest has no times of its own yet.
set_tests_properties(e2e_update PROPERTIES COST 60)
set_tests_properties(e2e_sorting_editors_and_stops PROPERTIES COST 50)
set_tests_properties(e2e_interrupted_moves e2e_sorting_real_writers PROPERTIES COST 25)
