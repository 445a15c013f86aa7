# Dotsmith as a CMake package. Built on its own, the project installs the
# package files; pulled into another project's build (add_subdirectory or
# FetchContent), it answers that project's find_package(Dotsmith) itself, with
# the version of this source tree.
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/DotsmithAddBitmap.cmake)

# The package holds programs for the build machine only, so a project that
# cross-compiles for another processor may use it: no check of pointer size.
set(version_file_options VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)

if(NOT PROJECT_IS_TOP_LEVEL)
  # Everything is defined already: the config file only has to exist (FetchContent
  # may have written one). FetchContent's own version file accepts any version,
  # so this one takes its place.
  set(redirect ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/dotsmith-config)
  if(NOT EXISTS ${redirect}.cmake)
    file(WRITE ${redirect}.cmake "# Dotsmith comes from ${PROJECT_SOURCE_DIR}\n")
  endif()
  write_basic_package_version_file(${redirect}-version.cmake ${version_file_options})
elseif(NOT WIN32)
  # The Windows zip keeps its programs at its root, without a CMake package.
  include(GNUInstallDirs)
  set(package_folder lib/cmake/Dotsmith)
  configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/DotsmithConfig.cmake.in
                                ${PROJECT_BINARY_DIR}/DotsmithConfig.cmake
                                INSTALL_DESTINATION ${package_folder}
                                PATH_VARS CMAKE_INSTALL_BINDIR)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/DotsmithConfigVersion.cmake ${version_file_options})
  install(FILES ${PROJECT_BINARY_DIR}/DotsmithConfig.cmake ${PROJECT_BINARY_DIR}/DotsmithConfigVersion.cmake
                ${CMAKE_CURRENT_LIST_DIR}/DotsmithAddBitmap.cmake
          DESTINATION ${package_folder})
endif()
