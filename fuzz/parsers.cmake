# Every parser of the core that reads bytes from outside the process.
qv_add_fuzz_target(NAME fuzz_base64 SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_base64.cpp
  LIBS qv_fuzz_core)
qv_add_fuzz_target(NAME fuzz_cti_reply
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_cti_reply.cpp ${PROJECT_SOURCE_DIR}/console/EventParsers.cpp
  LIBS qv_fuzz_core)
qv_add_fuzz_target(NAME fuzz_event_stream
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_event_stream.cpp
          ${PROJECT_SOURCE_DIR}/channels/uThAgent_ZMQ.cpp ${PROJECT_SOURCE_DIR}/views/AgentStateBoard.cpp
  LIBS qv_fuzz_core)
qv_add_fuzz_target(NAME fuzz_agent_queue
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_agent_queue.cpp
          ${PROJECT_SOURCE_DIR}/console/EventParsers.cpp ${PROJECT_SOURCE_DIR}/views/AgentStateBoard.cpp
  LIBS qv_fuzz_core)
qv_add_fuzz_target(NAME fuzz_registry SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_registry.cpp
  LIBS qv_fuzz_core MAX_LEN 8192)
qv_add_fuzz_target(NAME fuzz_message_line SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_message_line.cpp
  LIBS qv_fuzz_core)
