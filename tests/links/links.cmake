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
# The Zembla form with a link record from the fixture database.
qv_add_test(NAME tst_callserver_zembla
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_callserver_zembla.cpp ${CMAKE_CURRENT_LIST_DIR}/PartnerPeer.h
          ${PROJECT_SOURCE_DIR}/tests/dialogs/PopupTestDb.h ${PROJECT_SOURCE_DIR}/tests/data/DataTestDb.h
  LIBS qv_console qv_links Qt6::Network FIXTURES db)
# The bridge in a process of its own, for the flood test.
add_executable(telserver_child ${CMAKE_CURRENT_LIST_DIR}/telserver_child.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PartnerPeer.h)
target_link_libraries(telserver_child PRIVATE qv_settings qv_console qv_links Qt6::Network Qt6::Test)
set_target_properties(telserver_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/helpers)
target_compile_definitions(tst_telserver PRIVATE QV_TELSERVER_CHILD="$<TARGET_FILE:telserver_child>")
add_dependencies(tst_telserver telserver_child)
