# CTI server simulator: wire texts, the in-process server, the program.
qv_add_test(NAME tst_ctisim_protocol
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ctisim_protocol.cpp
  LIBS qv_cti_sim qv_common)
qv_add_test(NAME tst_ctisim_server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ctisim_server.cpp ${CMAKE_CURRENT_LIST_DIR}/SimTestUtil.h
  LIBS qv_cti_sim qv_common Qt6::Network qv_zmq)
qv_add_test(NAME tst_ctisim_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ctisim_program.cpp ${CMAKE_CURRENT_LIST_DIR}/SimTestUtil.h
  LIBS qv_cti_sim qv_common Qt6::Network qv_zmq)
add_dependencies(tst_ctisim_program cti_sim)
# The call log the simulator writes through the server's account.
qv_add_test(NAME tst_ctisim_calllog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ctisim_calllog.cpp ${CMAKE_CURRENT_LIST_DIR}/SimTestUtil.h
          ${PROJECT_SOURCE_DIR}/tests/data/DataTestDb.h
  LIBS qv_cti_sim qv_data qv_common Qt6::Network qv_zmq FIXTURES db)
