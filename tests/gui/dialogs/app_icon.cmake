# Windows and dialogs read "app_icon.ico" from the folder that holds the program; the widget
# tests get the icon beside them, as the program does.
add_custom_target(test_app_icon
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/resources/app_icon.ico
          ${CMAKE_CURRENT_BINARY_DIR}/app_icon.ico)
foreach(test TestInformationDialogs TestFolderSetupWindow)
  add_dependencies(${test} test_app_icon)
endforeach()
