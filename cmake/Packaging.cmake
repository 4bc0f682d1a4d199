# Debian package: `cpack -G DEB` in the build directory (or scripts/package) makes
# orvento_<version>_<arch>.deb with the program, its pictures, the desktop entry, an autostart
# entry to copy, the device simulator as the separate tool orvento-sim, and the what-if replay
# orvento-replay (its install rule is in replay/CMakeLists.txt).

# The simulator only ever listens on loopback addresses; packaged for trying the program
# without the plant and for checking a network setup.
install(PROGRAMS $<TARGET_FILE:orvento_sim> DESTINATION bin RENAME orvento-sim)
# A renamed copy is not stripped with the targets; strip it alike when the package asks to.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/orvento-sim\")
endif()")
# Offered, not active: a user who wants the program after every power cut copies it into
# ~/.config/autostart (see README), so other accounts on the same computer are left alone.
install(FILES resources/orvento-autostart.desktop DESTINATION share/orvento)
# The same for labwc's own autostart file, a line to append (README, "Start with the desktop").
install(FILES resources/orvento-labwc-autostart DESTINATION share/orvento)

# A cross build names its Debian architecture in the toolchain file; otherwise dpkg's own.
if(ORVENTO_DEBIAN_ARCH)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ORVENTO_DEBIAN_ARCH})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvento)
set(CPACK_PACKAGE_VENDOR "Orvento")
set(CPACK_PACKAGE_CONTACT "Orvento developers <orvento@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Charges an electric car from solar surplus")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvento reads an E3/DC S10 home storage system over Modbus TCP and commands a KEBA P30 \
charging station (UDP) or a Phoenix Contact IEC 61851-1 charge controller (Modbus TCP) so \
that the car charges from the solar surplus. It keeps its settings and logs in ~/Orvento. \
The package also holds orvento-sim, a simulator of these devices on loopback addresses, and \
orvento-replay, which replays the recorded year through the control with other settings.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debug information stays in the build tree; the Pi's card gets the small binaries.
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagingRun.cmake)
include(CPack)

if(BUILD_TESTING)
    add_test(NAME PackageContents
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/CheckPackage.sh ${CMAKE_CPACK_COMMAND}
                ${PROJECT_BINARY_DIR} ${PROJECT_VERSION} ${ORVENTO_DEBIAN_ARCH})
    set_tests_properties(PackageContents PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
