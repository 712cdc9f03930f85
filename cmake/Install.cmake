# Installed layout of the agent client (and the Debian package made from it):
#   bin/                          the container host, the message sender and the
#                                 programs the control starts from the host's folder
#   lib/<multiarch>/quorvane/     the control and the platform library (private:
#                                 only our programs load them)
#   share/quorvane/               pages and other data of the programs
#   /etc/quorvane/HKLM.reg        the machine-wide settings (a conffile)
include(GNUInstallDirs)

if(CMAKE_LIBRARY_ARCHITECTURE)
  set(QV_INSTALL_PRIVLIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/quorvane)
else()
  set(QV_INSTALL_PRIVLIBDIR lib/quorvane)
endif()
set(QV_INSTALL_DATADIR share/quorvane)

# Programs in bin/ find the private libraries relative to themselves, so the
# package works wherever its files land; the control finds the platform
# library beside itself.
set(QV_INSTALL_BIN_RPATH "$ORIGIN/../${QV_INSTALL_PRIVLIBDIR}")
set(QV_INSTALL_LIB_RPATH "$ORIGIN")

# qv_install_program(target [NAME installed-name])
function(qv_install_program target)
  cmake_parse_arguments(P "" "NAME" "" ${ARGN})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${QV_INSTALL_BIN_RPATH}")
  if(P_NAME)
    install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR}
            RENAME ${P_NAME} COMPONENT agent)
  else()
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT agent)
  endif()
endfunction()

function(qv_install_private_library target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${QV_INSTALL_LIB_RPATH}")
  install(TARGETS ${target} LIBRARY DESTINATION ${QV_INSTALL_PRIVLIBDIR}
          NAMELINK_SKIP COMPONENT agent)
endfunction()
