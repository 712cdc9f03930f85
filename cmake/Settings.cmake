# One compile-settings target that every module links.
add_library(qv_settings INTERFACE)
target_compile_features(qv_settings INTERFACE cxx_std_20)
target_compile_options(qv_settings INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-declarations>)
target_compile_definitions(qv_settings INTERFACE
  QT_USE_QSTRINGBUILDER)
target_include_directories(qv_settings INTERFACE ${PROJECT_SOURCE_DIR})

# The database server the tests start as the CTest fixture "db" (server/db):
# its own port and data folder, so it runs beside a demo server on 53308.
set(QV_TEST_DB_PORT 53318 CACHE STRING "Port of the database server the tests start")
set(QV_TEST_DB_DIR ${CMAKE_BINARY_DIR}/test-db)
# The tests' own password of the database account (the library has none built
# in): the fixture's server is set up with it and the tests log in with it.
set(QV_TEST_DB_PASSWORD "*tr592$_lock*$%!" CACHE STRING "Password of mv36_adm on the test server")

# State folder of the X server that the CTest fixture "xvfb" starts for the
# widget tests when there is no DISPLAY (tests/CMakeLists.txt).
set(QV_TEST_X_DIR ${CMAKE_BINARY_DIR}/test-x)

# Adds one Qt Test executable as a CTest test.
#   qv_add_test(NAME tst_x SOURCES a.cpp LIBS qv_common [GUI] [FIXTURES db])
# GUI: the test runs on an X server (DISPLAY, else the fixture's); the others
# run on the offscreen platform.
function(qv_add_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;FIXTURES;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE qv_settings qv_testsupport Qt6::Test ${T_LIBS})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env "QV_TEST_ROOT=${CMAKE_BINARY_DIR}/test-home/${T_NAME}")
  if(T_GUI)
    add_test(NAME ${T_NAME}
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/on-display $<TARGET_FILE:${T_NAME}>)
    list(APPEND env "QV_X_DIR=${QV_TEST_X_DIR}")
    list(APPEND T_FIXTURES xvfb)
    # One X server for all of them: global key grabs and XTEST presses of one
    # test must not meet another's.
    set(T_LOCK x_display)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if("db" IN_LIST T_FIXTURES)
    # The fixture's database server, not a demo one. QV_DB_DIR holds the path
    # of its socket, over which the tests reach it as its administrator.
    list(APPEND env "QV_DB_HOST=127.0.0.1" "QV_DB_PORT=${QV_TEST_DB_PORT}"
         "QV_DB_DIR=${QV_TEST_DB_DIR}" "QV_DB_PASSWORD=${QV_TEST_DB_PASSWORD}")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  if(T_LOCK)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK ${T_LOCK})
  endif()
  if(T_FIXTURES)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
