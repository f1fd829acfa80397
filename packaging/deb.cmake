# The Debian package of the window and the generator, made by CPack from a Release build
# (scripts/package): `vibsim_VERSION_amd64.deb` with vibsim (its menu entry and icon),
# vibsim-gen and its manual page, the README and the licence. Its dependencies are the
# Debian packages of the libraries the programs link, as dpkg-shlibdeps finds them.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vibsim)
# Debian's form: the copyright in the machine-readable format, naming the GPL that Debian keeps
# in /usr/share/common-licenses; the changelog of a native package; a manual page for each
# program (the window's written here, the generator's set from its help). Compressed without
# a time stamp, so that the same sources give the same bytes.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vibsim)
foreach(page changelog vibsim.1)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${page}.in ${CMAKE_BINARY_DIR}/packaging/${page}
    @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${page}.gz
    COMMAND gzip -9nkf ${page}
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/${page}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging VERBATIM)
endforeach()
# The window's page in Czech for cs/man1, in ASCII for man1 (ascii_page.cmake says why).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/ascii/vibsim.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ascii
  COMMAND ${CMAKE_COMMAND} -DIN=vibsim.1 -DOUT=ascii/vibsim.1
          -P ${PROJECT_SOURCE_DIR}/packaging/ascii_page.cmake
  COMMAND gzip -9nf ascii/vibsim.1
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/vibsim.1 ${PROJECT_SOURCE_DIR}/packaging/ascii_page.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging VERBATIM)
add_custom_target(vibsim-package-docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  ${CMAKE_BINARY_DIR}/packaging/vibsim.1.gz ${CMAKE_BINARY_DIR}/packaging/ascii/vibsim.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vibsim)
install(FILES ${CMAKE_BINARY_DIR}/packaging/ascii/vibsim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/vibsim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/cs/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vibsim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VibSim")
set(CPACK_PACKAGE_CONTACT "VibSim <vibsim@users.noreply.github.com>")
# The program speaks Czech to its users, and so does its package.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulátor vibrací rotačního stroje s poruchami")
# The long description under the summary (CPack indents its lines for the control file).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "VibSim syntetizuje vibrační signál hřídele na valivém ložisku, která pohání
převodovku, s libovolnou sadou poruch (nevyváženost, nesouosost, vady ložiska
a ozubení, šum), živě ukazuje jeho průběh a spektrum s charakteristickými
frekvencemi poruch a zapisuje označené, opakovatelné sady dat (vibsim-gen).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # vibsim_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
