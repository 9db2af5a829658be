# The safe move's contract test is plain C++ (no Qt), so the same program also checks the Windows
# form, cross-compiled with MinGW and run under Wine.
add_executable(safe_move_contract_test ${CMAKE_CURRENT_LIST_DIR}/safe_move_contract_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../support/UnderWine.h)
target_link_libraries(safe_move_contract_test PRIVATE pindle_safemove pindle_settings)
add_test(NAME safe_move_contract_test COMMAND safe_move_contract_test)
add_dependencies(unit_tests safe_move_contract_test)
set_tests_properties(safe_move_contract_test PROPERTIES TIMEOUT 300)

if(COMMAND add_wine_test)
  add_windows_program(safe_move_contract_test ${PROJECT_SOURCE_DIR}/src/safemove
                      ${CMAKE_CURRENT_LIST_DIR}/safe_move_contract_test.cpp
                      ${PROJECT_SOURCE_DIR}/src/safemove/win/SafeMove.cpp
                      ${PROJECT_SOURCE_DIR}/src/safemove/CopyFinishedHook.cpp
                      ${PROJECT_SOURCE_DIR}/src/safemove/RemoteFolderSeam.cpp)
  add_wine_test(safe_move_contract_test_wine ${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh
                ${PINDLE_WINE_DIR}/safe_move_contract_test.exe)
endif()
