# The watcher's contract test is plain C++ (no Qt), so the same program also checks the Windows
# backend, cross-compiled with MinGW and run under Wine.
add_executable(watcher_contract_test ${CMAKE_CURRENT_LIST_DIR}/watcher_contract_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../support/UnderWine.h)
target_link_libraries(watcher_contract_test PRIVATE pindle_watcher pindle_settings)
add_test(NAME watcher_contract_test COMMAND watcher_contract_test)
add_dependencies(unit_tests watcher_contract_test)
set_tests_properties(watcher_contract_test PROPERTIES TIMEOUT 300)

if(COMMAND add_wine_test)
  add_windows_program(watcher_contract_test ${PROJECT_SOURCE_DIR}/src/watcher
                      ${CMAKE_CURRENT_LIST_DIR}/watcher_contract_test.cpp
                      ${PROJECT_SOURCE_DIR}/src/watcher/win/ReadDirectoryChangesWatcher.cpp)
  add_wine_test(watcher_contract_test_wine ${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh
                ${PINDLE_WINE_DIR}/watcher_contract_test.exe)
  set_tests_properties(watcher_contract_test_wine PROPERTIES COST 30)
endif()
