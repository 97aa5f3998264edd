# Where an installed Bridgewick's files go, and the Debian packages CPack makes from them: bridgewick (the
# program and its command line) and bridgewick-server (the reference server, the only user of cpp-httplib).
# An installed program keeps its data in the user's XDG folders (src/core/run_mode.h); the marker file below
# tells it that it runs from an installed tree.
include(GNUInstallDirs)

set(BW_APP_ID io.github.bridgewick.Bridgewick)
set(BW_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
# The Debian revision of this packaging of the upstream version.
set(BW_DEBIAN_REVISION 1)
set(BW_DEBIAN_VERSION ${PROJECT_VERSION}-${BW_DEBIAN_REVISION})

install(TARGETS bridgewick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT main)
if(TARGET bridgewick-cli)
  install(TARGETS bridgewick-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT main)
endif()
if(TARGET bridgewick-server)
  install(TARGETS bridgewick-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
endif()
# The updater replaces a portable folder's files; an installed program is updated by the package manager, so
# it stays off PATH.
if(TARGET Update)
  install(TARGETS Update RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/bridgewick COMPONENT main)
endif()

install(FILES ${BW_PACKAGING_DIR}/installed DESTINATION ${CMAKE_INSTALL_DATADIR}/bridgewick COMPONENT main)
# The reference server's sample content, a ready --root for trying the store on loopback.
get_target_property(bw_sample_dir bw_server_sample BW_CONTENT_DIR)
install(DIRECTORY ${bw_sample_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/bridgewick/server-sample
        COMPONENT server)
install(FILES ${BW_PACKAGING_DIR}/${BW_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT main)
# The screenshots live in the repository (packaging/screenshots); AppStream fetches them from there.
set(BW_SCREENSHOT_BASE_URL "https://raw.githubusercontent.com/bridgewick/bridgewick/main/packaging/screenshots"
    CACHE STRING "Where the AppStream data's screenshots are published")
configure_file(${BW_PACKAGING_DIR}/${BW_APP_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/${BW_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${BW_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT main)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${BW_PACKAGING_DIR}/icons/bridgewick-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME bridgewick.png
          COMPONENT main)
endforeach()
install(FILES ${BW_PACKAGING_DIR}/icons/bridgewick.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT main)

# Man pages and the Debian changelog go compressed with gzip -9n (no name, no time stamp), as Debian asks.
find_program(BW_GZIP gzip REQUIRED)
set(bw_docs_dir ${CMAKE_BINARY_DIR}/package-docs)
set(bw_compressed)
function(bw_compressed_doc source output)
  configure_file(${source} ${bw_docs_dir}/plain/${output} @ONLY)
  add_custom_command(
    OUTPUT ${bw_docs_dir}/${output}.gz
    COMMAND ${BW_GZIP} -9n -c ${bw_docs_dir}/plain/${output} > ${bw_docs_dir}/${output}.gz
    DEPENDS ${bw_docs_dir}/plain/${output}
    VERBATIM)
  set(bw_compressed ${bw_compressed} ${bw_docs_dir}/${output}.gz PARENT_SCOPE)
endfunction()
foreach(page bridgewick bridgewick-cli bridgewick-server)
  bw_compressed_doc(${BW_PACKAGING_DIR}/man/${page}.1 ${page}.1)
endforeach()
bw_compressed_doc(${BW_PACKAGING_DIR}/debian/changelog changelog.Debian)
add_custom_target(bw_package_docs ALL DEPENDS ${bw_compressed})

install(FILES ${bw_docs_dir}/bridgewick.1.gz ${bw_docs_dir}/bridgewick-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT main)
install(FILES ${bw_docs_dir}/bridgewick-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT server)
# The packages are not uploaded to Debian's archive, so no bug tracks their first upload; lintian is told so.
foreach(component_package main:bridgewick server:bridgewick-server)
  string(REPLACE ":" ";" pair ${component_package})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${BW_PACKAGING_DIR}/debian/copyright ${bw_docs_dir}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  file(WRITE ${bw_docs_dir}/overrides/${package} "${package}: initial-upload-closes-no-bugs\n")
  install(FILES ${bw_docs_dir}/overrides/${package} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME bridgewick)
set(CPACK_PACKAGE_VENDOR "Bridgewick")
set(CPACK_PACKAGE_CONTACT "Bridgewick maintainers <maintainers@bridgewick.invalid>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY bridgewick)
set(CPACK_PACKAGE_HOMEPAGE_URL ${BW_SITE_BASE_URL})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL main server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${BW_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Each description's first line is its synopsis (CPack adds no summary of its own while
# CPACK_PACKAGE_DESCRIPTION_SUMMARY keeps its default).
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME bridgewick)
set(CPACK_DEBIAN_MAIN_DESCRIPTION
    "Toolbox for Android phones, tablets and watches
Lists and connects devices, installs APKs, manages apps, changes screen
settings, sends input, takes screenshots, reboots, mirrors and flashes, by
driving adb, fastboot, aapt, scrcpy, aria2c and 7-Zip. The window is in
Chinese; bridgewick-cli offers the device commands to scripts.")
# The libraries come from the programs themselves; the tools, the Qt platform plugin and a font for the
# Chinese texts are what the program starts or loads at run time; Qt's own translations make its buttons
# Chinese.
set(CPACK_DEBIAN_MAIN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, adb, fastboot, aapt, aria2, 7zip, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_MAIN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_MAIN_PACKAGE_SUGGESTS "bridgewick-server")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME bridgewick-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
    "Reference store and update server for Bridgewick
Serves a content folder over HTTP in the form that Bridgewick's app store,
extension store and update check read, with a sample folder for trying the
store on the local machine.")
include(CPack)
