# The plug-in modules that the loader's test drops into a plug-in folder: small Qt plug-ins built
# against the plug-in headers alone, as a plug-in author's are.
set(TEST_PLUGIN_MODULES crashing derived listed_twice missing_symbol old_interface only_base throwing_constructor two_names
    zeta_alpha)
foreach(module ${TEST_PLUGIN_MODULES})
  add_library(test_module_${module} MODULE ${CMAKE_CURRENT_LIST_DIR}/modules/${module}.cpp
              ${CMAKE_CURRENT_LIST_DIR}/modules/RecordingPlugin.h)
  target_include_directories(test_module_${module} PRIVATE ${PROJECT_SOURCE_DIR}/src/base)
  target_link_libraries(test_module_${module} PRIVATE Qt::Core pindle_settings)
  set_target_properties(test_module_${module} PROPERTIES
    PREFIX "" OUTPUT_NAME ${module} LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/plugin_modules)
  add_dependencies(TestPluginLoader test_module_${module})
endforeach()
target_compile_definitions(TestPluginLoader PRIVATE
  TEST_PLUGIN_MODULES="${CMAKE_CURRENT_BINARY_DIR}/plugin_modules")

# The hooks are seen through the example plug-in.
add_dependencies(TestPluginHooks counting_plugin)
target_compile_definitions(TestPluginHooks PRIVATE EXAMPLE_PLUGIN="$<TARGET_FILE:counting_plugin>")
