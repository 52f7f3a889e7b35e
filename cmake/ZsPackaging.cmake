# Installation and the Debian packages.
#   cmake --install BUILD --prefix PREFIX   programs in PREFIX/bin, content in PREFIX/share/zsurvive
#   (cd BUILD && cpack -G DEB)              zsurvive, zsurvive-servers and zsurvive-common .deb files
# Components: "game" (zsurvive, the scenes), "servers" (zs-roomd, zs-backend, zs-netcli and their
# systemd units), "common" (the title configuration that the game's embedded backend and
# zs-backend both read).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/scenes DESTINATION ${ZS_CONTENT_INSTALL_DIR}
        COMPONENT game)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/title DESTINATION ${ZS_CONTENT_INSTALL_DIR}
        COMPONENT common)

# The packages install under /usr; the units name the programs there.
set(ZS_PACKAGE_PREFIX /usr CACHE PATH "Install prefix of the Debian packages")
set(ZS_PACKAGE_BINDIR ${ZS_PACKAGE_PREFIX}/${CMAKE_INSTALL_BINDIR})
foreach(unit zs-roomd zs-backend)
  configure_file(${CMAKE_SOURCE_DIR}/tools/packaging/${unit}.service.in
                 ${CMAKE_BINARY_DIR}/packaging/${unit}.service @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${unit}.service DESTINATION lib/systemd/system
          COMPONENT servers)
endforeach()

set(CPACK_PACKAGE_NAME zsurvive)
set(CPACK_PACKAGE_VENDOR "zsurvive")
set(CPACK_PACKAGE_VERSION 1.5.0)
set(CPACK_PACKAGE_CONTACT "zsurvive developers <dev@zsurvive.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D zombie shooter with its own room service and backend")
set(CPACK_PACKAGING_INSTALL_PREFIX ${ZS_PACKAGE_PREFIX})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game servers common)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME zsurvive)
set(CPACK_DEBIAN_SERVERS_PACKAGE_NAME zsurvive-servers)
set(CPACK_DEBIAN_COMMON_PACKAGE_NAME zsurvive-common)
set(CPACK_DEBIAN_COMMON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "zsurvive-common (= ${CPACK_PACKAGE_VERSION})")
set(CPACK_DEBIAN_SERVERS_PACKAGE_DEPENDS "zsurvive-common (= ${CPACK_PACKAGE_VERSION})")
set(CPACK_COMPONENT_GAME_DESCRIPTION "zsurvive, the game (window, or --headless)")
set(CPACK_COMPONENT_SERVERS_DESCRIPTION "zs-roomd and zs-backend, with systemd units")
set(CPACK_COMPONENT_COMMON_DESCRIPTION "content shared by the game and zs-backend")
include(CPack)
