# The Windows forms of the parts without Qt, cross-compiled with MinGW as the tree builds and run
# under Wine by the tests registered with add_wine_test, in one Wine prefix that the fixture
# `wine_prefix` makes for them and removes after them. Their code has no Qt in it: the Qt 5 tree
# runs them, the Qt 6 one doesn't again.
if(WIN32 OR PINDLE_QT6)
  return()
endif()
find_program(PINDLE_MINGW x86_64-w64-mingw32-g++-posix)
find_program(PINDLE_WINE wine)
if(NOT PINDLE_MINGW OR NOT PINDLE_WINE)
  message(STATUS "MinGW or Wine is missing: the Windows forms are not tested (packages g++-mingw-w64-x86-64-posix, wine, wine64)")
  return()
endif()

set(PINDLE_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
set(wine_warnings -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wold-style-cast $<$<BOOL:${PINDLE_WERROR}>:-Werror>)
add_custom_target(windows_programs ALL)

# add_windows_program(NAME INCLUDE_DIR SOURCE...): NAME.exe in build/wine, a static Windows
# executable with the warnings of the native build; it is made again when a source or a header of
# its include folder changes.
function(add_windows_program name include_dir)
  set(output ${PINDLE_WINE_DIR}/${name}.exe)
  file(GLOB headers ${include_dir}/*.h ${PROJECT_SOURCE_DIR}/tests/support/UnderWine.h)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PINDLE_WINE_DIR}
                     COMMAND ${PINDLE_MINGW} -std=c++17 -O1 -static ${wine_warnings} -I${include_dir} ${ARGN} -o ${output}
                     DEPENDS ${ARGN} ${headers}
                     COMMENT "Cross-compiling ${name}.exe for Windows"
                     VERBATIM COMMAND_EXPAND_LISTS)
  add_custom_target(windows_${name} DEPENDS ${output})
  add_dependencies(windows_programs windows_${name})
endfunction()

# add_wine_test(NAME SCRIPT ARGUMENT...): the script runs the programs under Wine, in the shared
# prefix (WINEPREFIX), one Wine test at a time, since one of them mounts volumes of its own.
function(add_wine_test name script)
  add_test(NAME ${name} COMMAND bash ${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS wine FIXTURES_REQUIRED wine_prefix
                       RESOURCE_LOCK wine_prefix ENVIRONMENT "WINEPREFIX=${PINDLE_WINE_DIR}/prefix")
endfunction()

add_test(NAME wine_prefix_make COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh make ${PINDLE_WINE_DIR}/prefix)
add_test(NAME wine_prefix_remove COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh remove ${PINDLE_WINE_DIR}/prefix)
set_tests_properties(wine_prefix_make PROPERTIES FIXTURES_SETUP wine_prefix LABELS wine TIMEOUT 300 COST 30)
set_tests_properties(wine_prefix_remove PROPERTIES FIXTURES_CLEANUP wine_prefix LABELS wine TIMEOUT 60)
