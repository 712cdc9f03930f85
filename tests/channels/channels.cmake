# The two receiver threads against a publisher written in the test, over
# ZeroMQ on loopback.
qv_add_test(NAME tst_thagent_zmq
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_thagent_zmq.cpp ${CMAKE_CURRENT_LIST_DIR}/ChannelTestPeer.h
  LIBS qv_channels)
qv_add_test(NAME tst_thagent_state_zmq
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_thagent_state_zmq.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ChannelTestPeer.h
  LIBS qv_channels)
