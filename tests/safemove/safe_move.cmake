# The safe move's contract test is plain C++ (no Qt), so the same program also checks the Windows
# form, cross-compiled with MinGW and run under Wine.
add_executable(safe_move_contract_test ${CMAKE_CURRENT_LIST_DIR}/safe_move_contract_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../support/UnderWine.h)
target_link_libraries(safe_move_contract_test PRIVATE pindle_safemove pindle_settings)
add_test(NAME safe_move_contract_test COMMAND safe_move_contract_test)
add_dependencies(unit_tests safe_move_contract_test)
set_tests_properties(safe_move_contract_test PROPERTIES TIMEOUT 300)

# The Wine run has no Qt in it and is slow: the Qt 5 tree runs it, the Qt 6 one doesn't again.
if(NOT WIN32 AND NOT PINDLE_QT6)
  # Wine's first start in a fresh prefix takes a while.
  add_test(NAME safe_move_contract_test_wine
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh
                   ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/safe_move_wine)
  set_tests_properties(safe_move_contract_test_wine PROPERTIES TIMEOUT 600 LABELS wine
                       ENVIRONMENT PINDLE_WERROR=$<BOOL:${PINDLE_WERROR}>)
endif()
