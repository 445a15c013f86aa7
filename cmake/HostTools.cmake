# Dotsmith pulled into a build for another machine (a firmware project): its
# programs run during that build, so they must be made for the build machine,
# never with the target's compiler. A dotpack of this version installed on the
# build machine is used as it stands; otherwise this source tree is built and
# installed for the build machine inside the firmware's build tree.
find_program(DOTSMITH_HOST_DOTPACK dotpack NO_CMAKE_FIND_ROOT_PATH DOC "dotpack built for the build machine")
if(CMAKE_HOST_WIN32)
  set(host_suffix .exe)
endif()

set(host_bin "")
if(DOTSMITH_HOST_DOTPACK)
  execute_process(COMMAND ${DOTSMITH_HOST_DOTPACK} --version OUTPUT_VARIABLE version_text RESULT_VARIABLE status)
  cmake_path(GET DOTSMITH_HOST_DOTPACK PARENT_PATH installed_bin)
  string(REPLACE "." "[.]" version_pattern ${PROJECT_VERSION})
  if(status EQUAL 0 AND version_text MATCHES "(^|[^0-9.])${version_pattern}([^0-9.]|$)"
     AND EXISTS ${installed_bin}/Dotsmith${host_suffix})
    set(host_bin ${installed_bin})
  else()
    message(STATUS "Dotsmith: ${DOTSMITH_HOST_DOTPACK} is not version ${PROJECT_VERSION}; building the tools for this machine")
  endif()
endif()

if(NOT host_bin)
  include(ExternalProject)
  set(host_prefix ${PROJECT_BINARY_DIR}/host)
  set(host_bin ${host_prefix}/bin)
  # The installed programs count as products of the build step, as Ninja needs
  # a rule for every file a conversion depends on; a conversion also waits for
  # the whole of this target, install step included (dotsmith_add_bitmap).
  ExternalProject_Add(dotsmith_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/host-build
    INSTALL_DIR ${host_prefix}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    BUILD_BYPRODUCTS ${host_bin}/Dotsmith${host_suffix} ${host_bin}/dotpack${host_suffix})
endif()

foreach(program Dotsmith dotpack)
  add_executable(Dotsmith::${program} IMPORTED GLOBAL)
  set_target_properties(Dotsmith::${program} PROPERTIES IMPORTED_LOCATION ${host_bin}/${program}${host_suffix})
  if(TARGET dotsmith_host_tools)
    set_target_properties(Dotsmith::${program} PROPERTIES DOTSMITH_BUILT_BY dotsmith_host_tools)
  endif()
endforeach()
