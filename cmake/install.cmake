# Install rules: the tool, the static library with its headers, a CMake
# package (find_package(tonvia) gives tonvia::tonvia), a pkg-config file and
# the manual page. Generated when this is the top-level project, or when a
# project that pulls tonvia in with add_subdirectory() asks for them.

option(TONVIA_INSTALL "Generate the install rules of tonvia and quavlist" ${TONVIA_TOP_LEVEL})

if(TONVIA_INSTALL)
  include(GNUInstallDirs)
  include(CMakePackageConfigHelpers)

  set(TONVIA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tonvia)
  set(TONVIA_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

  install(TARGETS tonvia EXPORT tonviaTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tonvia
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.h")
  install(FILES ${TONVIA_GENERATED_INCLUDE_DIR}/tonvia/version.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tonvia)
  if(TARGET quavlist)
    install(TARGETS quavlist RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/doc/quavlist.1
      DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()

  # CMake package: the exported target, the config file and its version.
  install(EXPORT tonviaTargets
    NAMESPACE tonvia::
    FILE tonviaTargets.cmake
    DESTINATION ${TONVIA_CMAKE_DIR})
  configure_package_config_file(
    ${PROJECT_SOURCE_DIR}/cmake/tonviaConfig.cmake.in
    ${PROJECT_BINARY_DIR}/tonviaConfig.cmake
    INSTALL_DESTINATION ${TONVIA_CMAKE_DIR})
  write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/tonviaConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
  install(FILES
    ${PROJECT_BINARY_DIR}/tonviaConfig.cmake
    ${PROJECT_BINARY_DIR}/tonviaConfigVersion.cmake
    DESTINATION ${TONVIA_CMAKE_DIR})

  # pkg-config: the prefix is found from the .pc file's own place, so the
  # file is right for whatever prefix "cmake --install --prefix" is given.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(TONVIA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  else()
    file(RELATIVE_PATH TONVIA_PC_TO_PREFIX
      ${CMAKE_INSTALL_PREFIX}/${TONVIA_PKGCONFIG_DIR} ${CMAKE_INSTALL_PREFIX})
    string(REGEX REPLACE "/$" "" TONVIA_PC_TO_PREFIX "${TONVIA_PC_TO_PREFIX}")
    set(TONVIA_PC_PREFIX "\${pcfiledir}/${TONVIA_PC_TO_PREFIX}")
  endif()
  foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
      set(TONVIA_PC_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
      set(TONVIA_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/tonvia.pc.in
    ${PROJECT_BINARY_DIR}/tonvia.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/tonvia.pc DESTINATION ${TONVIA_PKGCONFIG_DIR})
endif()
