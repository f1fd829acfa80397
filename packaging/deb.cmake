# The Debian package of the window and the generator, made by CPack from a Release build
# (scripts/package): `vibsim_VERSION_amd64.deb` with vibsim (its menu entry and icon),
# vibsim-gen and its manual page, the README and the licence. Its dependencies are the
# Debian packages of the libraries the programs link, as dpkg-shlibdeps finds them.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vibsim)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vibsim
        RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vibsim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VibSim")
set(CPACK_PACKAGE_CONTACT "VibSim <vibsim@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulator of the vibration of a rotating machine with faults")
# The long description under the summary (CPack indents its lines for the control file).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "VibSim synthesises the vibration signal of a shaft on a rolling bearing driving a
gear pair, with any set of faults switched on (imbalance, misalignment, bearing
and gear defects, noise), shows its waveform and spectrum live with the faults'
characteristic frequencies, and writes labelled, reproducible data sets
(vibsim-gen). Its texts are Czech.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # vibsim_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
