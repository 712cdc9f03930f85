# The partner links: the call-server packet the bridge reads from partner
# programs, and the telephony service's dial requests.
qv_add_fuzz_target(NAME fuzz_callserver_packet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_callserver_packet.cpp
          ${PROJECT_SOURCE_DIR}/links/CallServerPacket.cpp
  LIBS qv_fuzz_core MAX_LEN 512)
qv_add_fuzz_target(NAME fuzz_tapi_request
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_tapi_request.cpp ${PROJECT_SOURCE_DIR}/links/TapiRequest.cpp
          ${PROJECT_SOURCE_DIR}/data/uUserClass.cpp
  LIBS qv_fuzz_core MAX_LEN 4096)
