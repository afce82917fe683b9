# Where `cmake --install` puts the host on POSIX systems (the Debian package uses the same
# layout): the executable and the Firefox add-on package in TORVELHOST_PROGRAM_DIR, a link to
# the executable in the bin folder, and the unpacked Chromium add-on under the data folder.
# Components install themselves into TORVELHOST_COMPONENT_DIR (components/CMakeLists.txt).
if(WIN32 OR TORVELHOST_FUZZ)
  return()
endif()

install(TARGETS torvelhost RUNTIME DESTINATION ${TORVELHOST_PROGRAM_DIR})
install(FILES ${CMAKE_BINARY_DIR}/brellin-latest-fx.xpi DESTINATION ${TORVELHOST_PROGRAM_DIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/extension/chromium/
        DESTINATION ${CMAKE_INSTALL_FULL_DATADIR}/torvelhost/chromium-extension)

file(RELATIVE_PATH program_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
     ${TORVELHOST_PROGRAM_DIR}/torvelhost)
install(CODE "
  set(link \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}/torvelhost\")
  message(STATUS \"Installing: \${link} -> ${program_from_bin}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}\")
  file(CREATE_LINK \"${program_from_bin}\" \"\${link}\" SYMBOLIC)")
