# dotsmith_add_bitmap(<target> IMAGE <file.png> [NAME <identifier>]
#                     [LAYOUT rows|pages] [BIT_ORDER msb|lsb] [THRESHOLD <0-255>]
#                     [DITHER floyd-steinberg|atkinson|ordered] [INVERT]
#                     [STORAGE plain|const|progmem] [HEADER]
#                     [FOR <library>] [C89])
#
# Converts the image with dotpack while <target> builds, into <NAME>.c (and,
# with HEADER, <NAME>.h) in the build tree; adds them to <target> and puts
# their folder on its include path. NAME defaults to the image's file name
# without its extension, made into a C identifier. A relative IMAGE is taken
# from the current source folder. FOR names the drawing library whose call the
# bytes are for (dotpack --for; the other options still change its choices),
# C89 asks for text C89 compilers accept.
include_guard(GLOBAL)

function(dotsmith_add_bitmap target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INVERT;HEADER;C89" "IMAGE;NAME;LAYOUT;BIT_ORDER;THRESHOLD;DITHER;STORAGE;FOR"
                        "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "dotsmith_add_bitmap: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "dotsmith_add_bitmap: no target named ${target}")
  endif()
  if(NOT arg_IMAGE)
    message(FATAL_ERROR "dotsmith_add_bitmap: IMAGE is required")
  endif()
  if(NOT TARGET Dotsmith::dotpack)
    message(FATAL_ERROR "dotsmith_add_bitmap: no Dotsmith::dotpack; call find_package(Dotsmith) first")
  endif()
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if(NOT C IN_LIST languages)
    message(FATAL_ERROR "dotsmith_add_bitmap: the generated array is C; enable the C language in project()")
  endif()

  # Checked here so that a wrong value fails the configuration, not a build later.
  set(choices_LAYOUT rows pages columns)
  set(choices_BIT_ORDER msb lsb)
  set(choices_DITHER floyd-steinberg atkinson ordered)
  set(choices_STORAGE plain const progmem)
  set(options "")
  foreach(keyword LAYOUT BIT_ORDER DITHER STORAGE)
    if(DEFINED arg_${keyword})
      if(NOT arg_${keyword} IN_LIST choices_${keyword})
        message(FATAL_ERROR "dotsmith_add_bitmap: ${keyword} ${arg_${keyword}} is none of: ${choices_${keyword}}")
      endif()
      string(TOLOWER ${keyword} option)
      string(REPLACE "_" "-" option ${option})
      list(APPEND options --${option} ${arg_${keyword}})
    endif()
  endforeach()
  if(DEFINED arg_THRESHOLD)
    if(NOT arg_THRESHOLD MATCHES "^[0-9]+$" OR arg_THRESHOLD GREATER 255)
      message(FATAL_ERROR "dotsmith_add_bitmap: THRESHOLD ${arg_THRESHOLD} is not a number from 0 to 255")
    endif()
    list(APPEND options --threshold ${arg_THRESHOLD})
  endif()
  if(arg_INVERT)
    list(APPEND options --invert)
  endif()

  # The drawing library: dotpack's own table, as `dotpack --for` takes it.
  set(choices_FOR adafruit-gfx adafruit-gfx-xbm u8g2 framebuffer thingpulse-xbm thingpulse-fast lvgl8 lvgl9 gxepd2)
  if(DEFINED arg_FOR)
    if(NOT arg_FOR IN_LIST choices_FOR)
      message(FATAL_ERROR "dotsmith_add_bitmap: FOR ${arg_FOR} is none of: ${choices_FOR}")
    endif()
    list(APPEND options --for ${arg_FOR})
  endif()
  if(arg_C89)
    list(APPEND options --c89)
  endif()

  cmake_path(ABSOLUTE_PATH arg_IMAGE BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE image)
  if(arg_NAME)
    set(name ${arg_NAME})
  else()
    cmake_path(GET image STEM LAST_ONLY stem)
    string(MAKE_C_IDENTIFIER "${stem}" name)
  endif()
  list(APPEND options --name ${name})

  set(folder ${CMAKE_CURRENT_BINARY_DIR}/dotsmith_bitmaps/${target})
  set(outputs ${folder}/${name}.c)
  if(arg_HEADER)
    list(APPEND options --header)
    list(APPEND outputs ${folder}/${name}.h)
  endif()

  # Both Makefiles and Ninja convert again when this command line changes
  # (options, image path, tool), as they do when the image or the tool does.
  # A tool built for the build machine inside this build (cross compiling from
  # a source tree) must be finished first.
  get_target_property(tool_build Dotsmith::dotpack DOTSMITH_BUILT_BY)
  if(NOT tool_build)
    set(tool_build "")
  endif()

  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND $<TARGET_FILE:Dotsmith::dotpack> ${options} -o ${folder}/${name}.c ${image}
    DEPENDS ${image} Dotsmith::dotpack ${tool_build}
    COMMENT "Converting ${image} to ${name}.c"
    VERBATIM)
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target} PRIVATE ${folder})
endfunction()
