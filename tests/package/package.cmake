# The Debian package built from this build folder and run from an extracted
# copy (on the X server: it takes a screenshot of the extracted host).
add_test(NAME tst_package
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/on-display
    bash ${CMAKE_CURRENT_LIST_DIR}/tst_package.sh ${CMAKE_BINARY_DIR})
set_tests_properties(tst_package PROPERTIES
  TIMEOUT 300 FIXTURES_REQUIRED xvfb RESOURCE_LOCK x_display
  ENVIRONMENT "QV_X_DIR=${QV_TEST_X_DIR}")

# No installed program or library holds the database password.
add_test(NAME tst_no_secret
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/tst_no_secret.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
set_tests_properties(tst_no_secret PROPERTIES TIMEOUT 120)
