# Install rules and packages: a Debian package of the Linux build, a zip of
# the Windows executables.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME dotsmith)
set(CPACK_PACKAGE_VENDOR "the Dotsmith developers")
# No list of its own yet: a placeholder address until the project has one.
set(CPACK_PACKAGE_CONTACT "Dotsmith developers <dotsmith@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PNG to 1-bit C array converter, and a key probe for scripts")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Dotsmith turns one PNG image into a C source file that declares the image"
    "as a 1-bit-per-pixel byte array, for monochrome displays. keyprobe waits"
    "for one key and exits 27 for Escape, 0 for any other key, for scripts"
    "that branch on a key. dotpack converts PNG, JPEG, GIF, WebP and BMP images"
    "into bitmaps for small displays with options: thresholds, dithering, page"
    "layouts, X bitmaps."
    "A CMake package (find_package(Dotsmith), /usr/lib/cmake/Dotsmith)"
    "converts a project's images while it builds.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# The web page, built apart by the web preset (tools/package and
# tools/run-tests pass its folder); in neither package when empty.
set(DOTSMITH_WEB_PAGE "" CACHE PATH "A built web page's folder (build/web/page) to ship; none when empty")
set(DOTSMITH_WEB_PAGE_FILES index.html page.css page.js worker.js)
function(install_web_page destination)
  if(NOT DOTSMITH_WEB_PAGE)
    return()
  endif()
  set(files ${DOTSMITH_WEB_PAGE_FILES})
  list(TRANSFORM files PREPEND ${DOTSMITH_WEB_PAGE}/)
  foreach(file IN LISTS files)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "DOTSMITH_WEB_PAGE: ${file} is missing; build the page with cmake --workflow --preset web")
    endif()
  endforeach()
  install(FILES ${files} DESTINATION ${destination})
endfunction()

if(WIN32)
  # Everything at the root of the zip: unpack and run; the page in web/.
  install(TARGETS Dotsmith keyprobe dotpack RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  install_web_page(web)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME dotsmith-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/DebianDocuments.cmake)
  install(TARGETS Dotsmith keyprobe dotpack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${debian_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${debian_documents} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/dotsmith)
  # Where bash-completion loads a command's completion from when it is first completed.
  install(FILES ${DOTPACK_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
          RENAME dotpack)
  install_web_page(${CMAKE_INSTALL_DATAROOTDIR}/dotsmith/web)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  # dpkg-shlibdeps reads the programs' shared libraries (libc6, libstdc++6,
  # zlib1g, and dotpack's libjpeg62-turbo, libgif7, libwebp7) so the package
  # names exactly what it needs.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(DOTSMITH_FAST_INFLATE)
    # Dotsmith loads ISA-L (libisal.so.2) only when a large image needs it,
    # which dpkg-shlibdeps cannot see: its package is named here, from the
    # version that has the functions the reader loads.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libisal2 (>= 2.19.0)")
  endif()
endif()

include(CPack)
