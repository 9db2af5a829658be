# The watcher's contract test is plain C++ (no Qt), so the same program also checks the Windows
# backend, cross-compiled with MinGW and run under Wine.
add_executable(watcher_contract_test ${CMAKE_CURRENT_LIST_DIR}/watcher_contract_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/../support/UnderWine.h)
target_link_libraries(watcher_contract_test PRIVATE pindle_watcher pindle_settings)
add_test(NAME watcher_contract_test COMMAND watcher_contract_test)
add_dependencies(unit_tests watcher_contract_test)
set_tests_properties(watcher_contract_test PROPERTIES TIMEOUT 300)

# The Wine run has no Qt in it and is slow: the Qt 5 tree runs it, the Qt 6 one doesn't again.
if(NOT WIN32 AND NOT PINDLE_QT6)
  # Wine's first start in a fresh prefix takes a while.
  add_test(NAME watcher_contract_test_wine
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh
                   ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/watcher_wine)
  set_tests_properties(watcher_contract_test_wine PROPERTIES TIMEOUT 600 LABELS wine
                       ENVIRONMENT PINDLE_WERROR=$<BOOL:${PINDLE_WERROR}>)
endif()
