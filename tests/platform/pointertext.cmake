# The text under the pointer from another program: over the accessibility bus
# (a private session bus and bus launcher started by the test), else the X
# window title. Pointer moved through XTEST.
add_executable(pointer_field ${CMAKE_CURRENT_LIST_DIR}/pointer_field.cpp)
target_link_libraries(pointer_field PRIVATE qv_settings Qt6::Widgets)
set_target_properties(pointer_field PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/helpers)
qv_add_test(NAME tst_pointertext GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pointertext.cpp
  LIBS qv_dialogs qv_platform qv_testkeyboard)
add_dependencies(tst_pointertext pointer_field)
target_compile_definitions(tst_pointertext PRIVATE
  QV_POINTER_FIELD="$<TARGET_FILE:pointer_field>")
