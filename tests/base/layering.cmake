# The base refuses widgets: a file with base's include path that includes a widget header, in each
# spelling, does not compile; the control, a Qt Core header, does.
set(probe_dir ${CMAKE_CURRENT_BINARY_DIR}/widget_probes)
foreach(spelling QObject QWidget QtWidgets QtWidgets/QWidget QtWidgets/QPushButton)
  string(MAKE_C_IDENTIFIER ${spelling} id)
  file(WRITE ${probe_dir}/${id}.cpp "#include <${spelling}>\n")
  add_library(widget_probe_${id} OBJECT EXCLUDE_FROM_ALL ${probe_dir}/${id}.cpp)
  # The base's own include path: its folder, the folder that refuses QtWidgets/, and its Qt.
  target_include_directories(widget_probe_${id} BEFORE PRIVATE
    $<TARGET_PROPERTY:pindle_base,INCLUDE_DIRECTORIES>)
  target_link_libraries(widget_probe_${id} PRIVATE Qt::Core Qt::Sql Qt::Network pindle_settings)
  add_test(NAME base_refuses_widgets_${id}
           COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target widget_probe_${id})
  set_tests_properties(base_refuses_widgets_${id} PROPERTIES RESOURCE_LOCK build_tree TIMEOUT 120)
endforeach()
set_tests_properties(base_refuses_widgets_QWidget base_refuses_widgets_QtWidgets PROPERTIES
  PASS_REGULAR_EXPRESSION "No such file or directory")
set_tests_properties(base_refuses_widgets_QtWidgets_QWidget base_refuses_widgets_QtWidgets_QPushButton
  PROPERTIES PASS_REGULAR_EXPRESSION "The base layer has no widgets")
