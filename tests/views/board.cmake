# The agent state board: its logic without a window, then the form on an X
# server (tiles, menu, receiver lifecycle against a publisher on loopback).
qv_add_test(NAME tst_agentstateboard
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_agentstateboard.cpp ${CMAKE_CURRENT_LIST_DIR}/BoardFixture.h
  LIBS qv_views qv_cti_sim)
qv_add_test(NAME tst_cti_agent_state
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cti_agent_state.cpp ${CMAKE_CURRENT_LIST_DIR}/BoardFixture.h
  LIBS qv_views qv_cti_sim GUI)
