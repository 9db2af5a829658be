# The watcher's contract test is plain C++ (no Qt), so the same program also checks the Windows
# backend, cross-compiled with MinGW and run under Wine.
find_package(Threads REQUIRED)

if(WIN32)
  set(PINDLE_WATCHER_BACKEND ${PROJECT_SOURCE_DIR}/src/sorting/watcher/win/ReadDirectoryChangesWatcher.cpp)
else()
  set(PINDLE_WATCHER_BACKEND ${PROJECT_SOURCE_DIR}/src/sorting/watcher/linux/InotifyWatcher.cpp)
endif()

add_executable(watcher_contract_test
  ${CMAKE_CURRENT_LIST_DIR}/watcher_contract_test.cpp ${PINDLE_WATCHER_BACKEND})
target_include_directories(watcher_contract_test PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(watcher_contract_test PRIVATE -Wall -Wextra)
target_link_libraries(watcher_contract_test PRIVATE Threads::Threads)
add_test(NAME watcher_contract_test COMMAND watcher_contract_test)
set_tests_properties(watcher_contract_test PROPERTIES TIMEOUT 300)

if(NOT WIN32)
  # Wine's first start in a fresh prefix takes a while.
  add_test(NAME watcher_contract_test_wine
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh
                   ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/watcher_wine)
  set_tests_properties(watcher_contract_test_wine PROPERTIES TIMEOUT 600)
endif()
