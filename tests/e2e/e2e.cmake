# End-to-end tests: each tests/e2e/test_<name>.sh runs the real program on a display of its own
# (see lib.sh) and is registered as e2e_<name>. Screenshots and failure logs go to build/e2e.
file(GLOB PINDLE_E2E_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.sh)
foreach(script ${PINDLE_E2E_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  string(REGEX REPLACE "^test_" "e2e_" name ${name})
  add_test(NAME ${name} COMMAND bash ${script} $<TARGET_FILE:pindle> ${CMAKE_BINARY_DIR}/e2e)
  set_tests_properties(${name} PROPERTIES TIMEOUT 180 LABELS e2e)
endforeach()
