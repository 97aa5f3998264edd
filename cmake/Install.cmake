# Where an installed Bridgewick's files go, and the Debian package CPack makes from them.
# An installed program keeps its data in the user's XDG folders (src/core/run_mode.h); the marker file below
# tells it that it runs from an installed tree.
include(GNUInstallDirs)

set(BW_APP_ID io.github.bridgewick.Bridgewick)
set(BW_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS bridgewick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program bridgewick-cli bridgewick-server)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# The updater replaces a portable folder's files; an installed program is updated by the package manager, so
# it stays off PATH.
if(TARGET Update)
  install(TARGETS Update RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/bridgewick)
endif()

install(FILES ${BW_PACKAGING_DIR}/installed DESTINATION ${CMAKE_INSTALL_DATADIR}/bridgewick)
# The reference server's sample content, a ready --root for trying the store on loopback.
get_target_property(bw_sample_dir bw_server_sample BW_CONTENT_DIR)
install(DIRECTORY ${bw_sample_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/bridgewick/server-sample)
install(FILES ${BW_PACKAGING_DIR}/${BW_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${BW_PACKAGING_DIR}/${BW_APP_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/${BW_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${BW_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${BW_PACKAGING_DIR}/icons/bridgewick-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME bridgewick.png)
endforeach()
install(FILES ${BW_PACKAGING_DIR}/icons/bridgewick.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME bridgewick)
set(CPACK_PACKAGE_VENDOR "Bridgewick")
set(CPACK_PACKAGE_CONTACT "Bridgewick maintainers <maintainers@bridgewick.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Toolbox for Android phones, tablets and watches")
set(CPACK_PACKAGE_INSTALL_DIRECTORY bridgewick)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Toolbox for Android phones, tablets and watches\n Lists and connects devices, installs APKs, manages apps,\n changes screen settings, sends input, takes screenshots, reboots, mirrors\n and flashes, by driving adb, fastboot, aapt, scrcpy, aria2c and 7-Zip.")
# The libraries come from the programs themselves; the tools, the Qt platform plugin and a font for the
# Chinese texts are what the program starts or loads at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, adb, fastboot, aapt, aria2, 7zip, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils")
include(CPack)
