# The remote-support viewer: its window in the test process, and the program
# itself started from another folder.
qv_add_test(NAME tst_remote_viewer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_remote_viewer.cpp
  LIBS qv_remote_viewer_form GUI TIMEOUT 180)
add_dependencies(tst_remote_viewer Quorvane_Remote)
target_compile_definitions(tst_remote_viewer PRIVATE
  QV_REMOTE_VIEWER="$<TARGET_FILE:Quorvane_Remote>"
  QV_HOST_PROGRAM="$<TARGET_FILE:quorvane_host>"
  QV_REMOTE_PAGE_SOURCE="${PROJECT_SOURCE_DIR}/remote_viewer/RX730_Remot")
# The browser's sandbox refuses to run as root (build machines, containers).
set_property(TEST tst_remote_viewer APPEND PROPERTY ENVIRONMENT QTWEBENGINE_DISABLE_SANDBOX=1)
