# Partner programs and the telephony service: the call-server packet, the
# local bridge with a partner written in the test, the telephony client
# against the simulator.
qv_add_test(NAME tst_callserver_packet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_callserver_packet.cpp ${CMAKE_CURRENT_LIST_DIR}/PartnerPeer.h
  LIBS qv_links Qt6::Network)
qv_add_test(NAME tst_tapi_request SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tapi_request.cpp
  LIBS qv_links)
qv_add_test(NAME tst_telserver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_telserver.cpp ${CMAKE_CURRENT_LIST_DIR}/PartnerPeer.h
  LIBS qv_console qv_links Qt6::Network)
qv_add_test(NAME tst_tapi_client
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tapi_client.cpp ${CMAKE_CURRENT_LIST_DIR}/PartnerPeer.h
    ${PROJECT_SOURCE_DIR}/tests/console/CallRig.h
  LIBS qv_console qv_links qv_cti_sim qv_common Qt6::Network qv_zmq)
