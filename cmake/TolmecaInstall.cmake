# What `cmake --install` puts into a prefix: the planner libraries with their
# headers and a package that find_package(Tolmeca) finds, and the program as a
# desktop application. `cpack -G DEB` packs the program.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TOLMECA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tolmeca)

install(TARGETS tolmeca_platform tolmeca_planner EXPORT TolmecaTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tolmeca COMPONENT development
)
install(EXPORT TolmecaTargets NAMESPACE Tolmeca:: DESTINATION ${TOLMECA_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TolmecaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TolmecaConfig.cmake INSTALL_DESTINATION ${TOLMECA_CMAKE_DIR})
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TolmecaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TolmecaConfig.cmake ${PROJECT_BINARY_DIR}/TolmecaConfigVersion.cmake
  DESTINATION ${TOLMECA_CMAKE_DIR} COMPONENT development)

if(TOLMECA_BUILD_PROGRAM)
  install(TARGETS tolmeca RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/tolmeca.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
  foreach(size 32 64)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/tolmeca-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME tolmeca.png COMPONENT program)
  endforeach()

  set(CPACK_PACKAGE_NAME tolmeca)
  set(CPACK_PACKAGE_VENDOR "Tolmeca")
  set(CPACK_PACKAGE_CONTACT "Tolmeca developers <tolmeca@localhost>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Day and week planner")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program)
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME tolmeca)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), libqt6sql6 (>= 6.4), libqt6dbus6 (>= 6.4), libqt6network6 (>= 6.4), libqt6printsupport6 (>= 6.4), libqt6keychain1, libqt6sql6-sqlite, qt6-qpa-plugins, libical3, libsqlite3-0")
  include(CPack)
endif()
