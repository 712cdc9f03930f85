qv_add_test(NAME tst_messages SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_messages.cpp LIBS qv_platform)
qv_add_test(NAME tst_messageserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_messageserver.cpp
  LIBS qv_platform)
# The test runs the sender program from the build's bin folder.
add_dependencies(tst_messageserver quorvane_send)
