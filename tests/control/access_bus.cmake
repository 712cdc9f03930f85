# The control on a private accessibility bus, as a screen reader sees it: the
# container program in its own process, driven through libatspi only, against
# the simulator (in-process) and the fixture database.
pkg_check_modules(ATSPI_BUS IMPORTED_TARGET atspi-2 gobject-2.0)
if(ATSPI_BUS_FOUND)
  qv_add_test(NAME tst_access_bus GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_access_bus.cpp ${CMAKE_CURRENT_LIST_DIR}/AtspiClient.h
    LIBS qv_cti_sim qv_common PkgConfig::ATSPI_BUS
    FIXTURES db)
  target_compile_definitions(tst_access_bus PRIVATE
    QV_CONTROL_LIBRARY="$<TARGET_FILE:dQuorvane_OCX>"
    QV_HOST_PROGRAM="$<TARGET_FILE:quorvane_host>")
  add_dependencies(tst_access_bus dQuorvane_OCX quorvane_host)
endif()
