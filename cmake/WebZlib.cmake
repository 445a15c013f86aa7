# zlib for the WebAssembly build, compiled from the copy of its sources that
# Debian ships inside binutils-source: the emscripten package has no ports, and
# the build fetches nothing. Defines ZLIB::ZLIB as find_package(ZLIB) would.
set(DOTSMITH_ZLIB_ARCHIVE /usr/src/binutils/binutils-2.40.tar.xz
    CACHE FILEPATH "A tar archive holding a zlib source folder (apt-get install binutils-source)")
set(DOTSMITH_ZLIB_FOLDER binutils-2.40/zlib CACHE STRING "The zlib source folder inside that archive")
if(NOT EXISTS ${DOTSMITH_ZLIB_ARCHIVE})
  message(FATAL_ERROR "The web build needs zlib's sources: ${DOTSMITH_ZLIB_ARCHIVE} is missing. "
                      "Install them with 'apt-get install binutils-source', or set DOTSMITH_ZLIB_ARCHIVE.")
endif()

set(zlib_root ${CMAKE_BINARY_DIR}/zlib-source)
set(zlib_sources adler32.c crc32.c inffast.c inflate.c inftrees.c zutil.c)
if(NOT EXISTS ${zlib_root}/${DOTSMITH_ZLIB_FOLDER}/inflate.c)
  # tar, not CMake's extractor: the archive stores zconf.h twice, the second a hard link to the first.
  file(MAKE_DIRECTORY ${zlib_root})
  execute_process(COMMAND tar -xf ${DOTSMITH_ZLIB_ARCHIVE} -C ${zlib_root} --wildcards ${DOTSMITH_ZLIB_FOLDER}/*.[ch]
                  RESULT_VARIABLE extracted)
  if(NOT extracted EQUAL 0)
    message(FATAL_ERROR "zlib's sources do not come out of ${DOTSMITH_ZLIB_ARCHIVE} (tar: ${extracted})")
  endif()
endif()
set(zlib_folder ${zlib_root}/${DOTSMITH_ZLIB_FOLDER})
list(TRANSFORM zlib_sources PREPEND ${zlib_folder}/)
# Only what inflating needs: the reader never deflates nor opens gz files.
add_library(web_zlib STATIC ${zlib_sources})
target_include_directories(web_zlib SYSTEM PUBLIC ${zlib_folder})
# zlib's own code is not held to the project's warnings.
target_compile_options(web_zlib PRIVATE -w)
target_compile_definitions(web_zlib PRIVATE HAVE_UNISTD_H)
add_library(ZLIB::ZLIB ALIAS web_zlib)
