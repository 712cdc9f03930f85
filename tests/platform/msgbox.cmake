# Real boxes need an X server; the same tests without one check the unattended answers.
qv_add_test(NAME tst_msgbox SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_msgbox.cpp LIBS qv_platform GUI)
qv_add_test(NAME tst_msgbox_headless SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_msgbox.cpp LIBS qv_platform)
