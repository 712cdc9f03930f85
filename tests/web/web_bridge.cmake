# The web bridge: pages as QtWebSockets clients against the control (loaded
# through its registration), the simulator (in-process) and the fixture
# database; then a real browser (headless Chromium) on the demo page.
qv_add_test(NAME tst_web_bridge
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_web_bridge.cpp ${CMAKE_CURRENT_LIST_DIR}/WebPage.h
          ${CMAKE_SOURCE_DIR}/tests/control/LoginE2E.h ${CMAKE_SOURCE_DIR}/tests/control/ControlFixture.h
  LIBS qv_web_bridge qv_control_tlb qv_cti_sim qv_common Qt6::Widgets Qt6::WebSockets qv_zmq
  FIXTURES db)
target_compile_definitions(tst_web_bridge PRIVATE QV_CONTROL_LIBRARY="$<TARGET_FILE:dQuorvane_OCX>"
  QV_HOST_PROGRAM="$<TARGET_FILE:quorvane_host>")
add_dependencies(tst_web_bridge dQuorvane_OCX quorvane_host)

qv_add_test(NAME tst_web_browser
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_web_browser.cpp
          ${CMAKE_SOURCE_DIR}/tests/control/LoginE2E.h ${CMAKE_SOURCE_DIR}/tests/control/ControlFixture.h
  LIBS qv_web_bridge qv_control_tlb qv_cti_sim qv_common Qt6::Widgets Qt6::WebSockets Qt6::Network qv_zmq
  FIXTURES db
  TIMEOUT 180)
target_compile_definitions(tst_web_browser PRIVATE QV_CONTROL_LIBRARY="$<TARGET_FILE:dQuorvane_OCX>")
add_dependencies(tst_web_browser dQuorvane_OCX)

# The agent's question for a new page, on the X server.
qv_add_test(NAME tst_web_pairing GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_web_pairing.cpp ${CMAKE_CURRENT_LIST_DIR}/WebPage.h
  LIBS qv_web_bridge qv_common Qt6::Widgets Qt6::WebSockets)
