# The Debian package for agents' PCs: what the install rules put in the
# "agent" component (the simulator, the tests and the benchmarks have none).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quorvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT agent)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quorvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT agent)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvane COMPONENT agent)
# Debian keeps changelogs compressed; gzip -n leaves no time stamp in it.
set(QV_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${QV_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${QV_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
set(QV_PACKAGE_FILES ${QV_CHANGELOG_GZ})
install(FILES ${QV_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvane COMPONENT agent)
# One manual page per program in bin/.
file(GLOB QV_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/man/*.1)
foreach(page ${QV_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  set(gz ${CMAKE_BINARY_DIR}/packaging/man/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/man
    COMMAND gzip -9nc ${page} > ${gz}
    DEPENDS ${page} VERBATIM)
  list(APPEND QV_PACKAGE_FILES ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT agent)
endforeach()
add_custom_target(qv_package_files ALL DEPENDS ${QV_PACKAGE_FILES})
# The machine's settings; an absolute path, whatever the prefix. dpkg keeps an
# administrator's changes to it on upgrade (conffiles below).
# It holds the database account's password: root's, and the postinst gives
# it to the agents' group.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/HKLM.reg
        DESTINATION /etc/quorvane PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
        COMPONENT agent)
configure_file(${PROJECT_SOURCE_DIR}/packaging/conffiles ${CMAKE_BINARY_DIR}/packaging/conffiles
               COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/postinst ${CMAKE_BINARY_DIR}/packaging/postinst
               COPYONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "Quorvane")
set(CPACK_PACKAGE_CONTACT "Quorvane agent client team <agent-client@quorvane.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "call-centre agent client (control and container host)")
set(CPACK_PACKAGE_DESCRIPTION
    "The agent client logs a call-centre agent in to the CTI server, keeps the\n\
agent's state, answers, holds, transfers and dials calls, pops up incoming\n\
calls with the caller's history and passes calls to partner programs.\n\
This package holds the control, the container host that shows it and the\n\
programs the control starts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};agent;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorvane.invalid/agent-client")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform library the programs link is our own, in the build's lib/.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles
    ${CMAKE_BINARY_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
