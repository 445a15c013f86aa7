# Every include of the code names a file of a layer that the including layer
# may use, by its path from the one include root. A layer is a folder; the
# table below is the whole set of edges allowed between them.
# Usage: cmake -DROOT=<source tree> -P layer_includes.cmake
cmake_minimum_required(VERSION 3.25)

# layer -> the layers it may include besides itself, lowest first.
set(layers
    base platform platform/posix platform/win32 inflate png/stream png/rows png/fast png/pixels png core
    dotsmith/text dotsmith picture formats dotpack web keyprobe keyprobe/posix keyprobe/win32)
set(uses_base "")
set(uses_platform base)
set(uses_platform/posix base platform)
set(uses_platform/win32 base platform)
set(uses_inflate base)
set(uses_png/stream base)
set(uses_png/rows base inflate png/stream)
set(uses_png/fast base inflate png/stream png/rows)
set(uses_png/pixels base png/stream png/rows)
set(uses_png base inflate png/stream png/rows png/fast png/pixels)
# The failure table turns the reader's faults into texts; the file byte source
# feeds the reader from the platform's files.
set(uses_core base platform png/stream)
set(uses_dotsmith/text base platform core)
set(uses_dotsmith base platform png/stream png/pixels png core dotsmith/text)
# The contract of dotpack's stages: pictures handing over rows of RGBA or bits.
set(uses_picture base)
# The decoders are picture sources that read the reader's byte sources; dotpack opens them.
set(uses_formats base png/stream picture)
set(uses_dotpack base platform png/stream png/pixels png core picture formats)
# The page's entry runs dotpack's program on the browser's pictures.
set(uses_web base platform png/stream picture formats dotpack)
set(uses_keyprobe base platform)
# keyprobe's terminal code retries interrupted calls with the platform's loop.
set(uses_keyprobe/posix base platform platform/posix keyprobe)
set(uses_keyprobe/win32 base platform keyprobe)

# The reader and the inflaters see only the standard library, zlib, ISA-L
# with the loader that brings it in, the threads' names, and the compiler's
# intrinsics, so that any program can link them as they are.
set(pure_layers base inflate png/stream png/rows png/fast png/pixels png)
set(pure_system_headers zlib.h isa-l/igzip_lib.h dlfcn.h pthread.h emmintrin.h immintrin.h)

set(faults "")
set(roots "")
foreach(layer IN LISTS layers)
  string(REGEX REPLACE "/.*" "" top "${layer}")
  list(APPEND roots "${top}")
endforeach()
list(REMOVE_DUPLICATES roots)
foreach(top IN LISTS roots)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.cpp")
  foreach(source IN LISTS sources)
    get_filename_component(layer "${source}" DIRECTORY)
    if(NOT layer IN_LIST layers)
      list(APPEND faults "${source}: the folder ${layer} is no layer of the table")
      continue()
    endif()
    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(line MATCHES "\"([^\"]+)\"")
        set(header "${CMAKE_MATCH_1}")
        get_filename_component(target "${header}" DIRECTORY)
        if(NOT EXISTS "${ROOT}/${header}")
          list(APPEND faults "${source}: ${line} (not a path from the include root)")
        elseif(NOT target STREQUAL layer AND NOT target IN_LIST uses_${layer})
          list(APPEND faults "${source}: ${line} (${layer} may not use ${target})")
        endif()
      elseif(line MATCHES "<([^>]+)>")
        set(header "${CMAKE_MATCH_1}")
        # Standard library headers have no extension.
        if(layer IN_LIST pure_layers AND header MATCHES "[./]" AND NOT header IN_LIST pure_system_headers)
          list(APPEND faults "${source}: ${line} (a system header the reader may not depend on)")
        endif()
      else()
        list(APPEND faults "${source}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes across the layers' edges:\n  ${text}")
endif()
