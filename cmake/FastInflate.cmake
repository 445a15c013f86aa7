# ISA-L's inflate, on x86-64 Linux where its header and library are
# installed; zlib alone everywhere else. The programs do not link it: the
# reader loads it by its soname when the first large image needs it, so
# small images never pay for it at start-up. Sets DOTSMITH_FAST_INFLATE,
# ISAL_INCLUDE_DIR and DOTSMITH_ISAL_SONAME (the library the header describes).
option(DOTSMITH_USE_ISAL "Inflate through ISA-L where it is found" ON)
set(DOTSMITH_FAST_INFLATE OFF)
set(DOTSMITH_ISAL_SONAME libisal.so.2)
if(DOTSMITH_USE_ISAL AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  find_path(ISAL_INCLUDE_DIR isa-l/igzip_lib.h)
  find_library(ISAL_RUNTIME_LIBRARY NAMES ${DOTSMITH_ISAL_SONAME})
  if(ISAL_INCLUDE_DIR AND ISAL_RUNTIME_LIBRARY)
    set(DOTSMITH_FAST_INFLATE ON)
  endif()
endif()
message(STATUS "Inflating through ISA-L (${DOTSMITH_ISAL_SONAME}, loaded when needed): ${DOTSMITH_FAST_INFLATE}")
