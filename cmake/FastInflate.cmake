# ISA-L's inflate, on x86-64 Linux where its library is installed; zlib alone
# everywhere else. Sets DOTSMITH_FAST_INFLATE and the target isal::isal.
option(DOTSMITH_USE_ISAL "Inflate through ISA-L where it is found" ON)
set(DOTSMITH_FAST_INFLATE OFF)
if(DOTSMITH_USE_ISAL AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  find_path(ISAL_INCLUDE_DIR isa-l/igzip_lib.h)
  find_library(ISAL_LIBRARY isal)
  if(ISAL_INCLUDE_DIR AND ISAL_LIBRARY)
    add_library(isal::isal UNKNOWN IMPORTED)
    set_target_properties(isal::isal PROPERTIES IMPORTED_LOCATION "${ISAL_LIBRARY}"
                                                INTERFACE_INCLUDE_DIRECTORIES "${ISAL_INCLUDE_DIR}")
    set(DOTSMITH_FAST_INFLATE ON)
  endif()
endif()
message(STATUS "Inflating through ISA-L: ${DOTSMITH_FAST_INFLATE}")
