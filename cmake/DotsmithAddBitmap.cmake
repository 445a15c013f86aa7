# dotsmith_add_bitmap(<target> IMAGE <file.png> [NAME <identifier>]
#                     [SIZE <W>x<H>] [FIT contain|cover|stretch|none] [ALIGN <place>]
#                     [BACKGROUND black|white] [ROTATE 0|90|180|270] [FLIP horizontal|vertical]
#                     [THRESHOLD <0-255>] [ALPHA_OVER black|white] [ALPHA_MASK [<0-255>]]
#                     [DITHER floyd-steinberg|atkinson|ordered] [INVERT]
#                     [LAYOUT rows|pages|columns] [BIT_ORDER msb|lsb] [FORMAT c|xbm|bin|pbm]
#                     [STORAGE plain|const|progmem] [HEADER] [PREVIEW] [QUIET]
#                     [FOR <library>] [C89])
# dotsmith_add_bitmap(<target> FRAMES IMAGE <animation.gif> | IMAGES <file>... [NAME ...] ...)
#
# Converts the image with dotpack while <target> builds, into <NAME>.c (and,
# with HEADER, <NAME>.h) in the build tree, or <NAME>.xbm, .bin or .pbm for
# another FORMAT; adds them to <target> (only the C file is compiled) and
# puts their folder on its include path. Each keyword is the dotpack option
# of that name (SIZE is --size, ALPHA_MASK alone is --alpha-mask). NAME
# defaults to the image's file name without its extension, made into a C
# identifier. A relative IMAGE is taken from the current source folder. FOR
# names the drawing library whose call the bytes are for (dotpack --for; the
# other options still change its choices), C89 asks for text C89 compilers
# accept. FRAMES (dotpack --frames) makes one table of every frame of IMAGE
# (an animated GIF) or of the IMAGES, in that order, named after the first;
# IMAGES needs FRAMES, and FRAMES a FORMAT other than xbm.
include_guard(GLOBAL)

function(dotsmith_add_bitmap target)
  cmake_parse_arguments(
    PARSE_ARGV 1 arg "INVERT;HEADER;PREVIEW;QUIET;C89;FRAMES"
    "IMAGE;NAME;LAYOUT;BIT_ORDER;THRESHOLD;DITHER;STORAGE;ALPHA_OVER;ALPHA_MASK;SIZE;FIT;ALIGN;BACKGROUND;ROTATE;FLIP;FORMAT;FOR"
    "IMAGES")
  # ALPHA_MASK may come without a level.
  if("ALPHA_MASK" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    set(alpha_mask_alone TRUE)
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "dotsmith_add_bitmap: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "dotsmith_add_bitmap: no target named ${target}")
  endif()
  if(arg_IMAGES AND NOT arg_FRAMES)
    message(FATAL_ERROR "dotsmith_add_bitmap: IMAGES needs FRAMES (one table of their frames); "
                        "give each image a dotsmith_add_bitmap of its own otherwise")
  endif()
  if(arg_IMAGE AND arg_IMAGES)
    message(FATAL_ERROR "dotsmith_add_bitmap: IMAGE and IMAGES both given; name every image in IMAGES")
  endif()
  if(NOT arg_IMAGE AND NOT arg_IMAGES)
    message(FATAL_ERROR "dotsmith_add_bitmap: IMAGE is required (or, with FRAMES, IMAGES)")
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
  set(choices_ALPHA_OVER black white)
  set(choices_FIT contain cover stretch none fill original)
  set(choices_ALIGN center centre top bottom left right top-left top-right bottom-left bottom-right
      north south west east northwest northeast southwest southeast)
  set(choices_BACKGROUND black white)
  set(choices_ROTATE 0 90 180 270)
  set(choices_FLIP horizontal vertical)
  set(choices_FORMAT c xbm bin pbm)
  # The drawing library: dotpack's own table, as `dotpack --for` takes it.
  set(choices_FOR adafruit-gfx adafruit-gfx-xbm u8g2 framebuffer thingpulse-xbm thingpulse-fast lvgl8 lvgl9 gxepd2)
  set(options "")
  foreach(keyword LAYOUT BIT_ORDER DITHER STORAGE ALPHA_OVER FIT ALIGN BACKGROUND ROTATE FLIP FORMAT FOR)
    if(DEFINED arg_${keyword})
      if(NOT arg_${keyword} IN_LIST choices_${keyword})
        message(FATAL_ERROR "dotsmith_add_bitmap: ${keyword} ${arg_${keyword}} is none of: ${choices_${keyword}}")
      endif()
      string(TOLOWER ${keyword} option)
      string(REPLACE "_" "-" option ${option})
      list(APPEND options --${option} ${arg_${keyword}})
    endif()
  endforeach()
  foreach(keyword THRESHOLD ALPHA_MASK)
    if(DEFINED arg_${keyword} AND (NOT arg_${keyword} MATCHES "^[0-9]+$" OR arg_${keyword} GREATER 255))
      message(FATAL_ERROR "dotsmith_add_bitmap: ${keyword} ${arg_${keyword}} is not a number from 0 to 255")
    endif()
  endforeach()
  if(DEFINED arg_THRESHOLD)
    list(APPEND options --threshold ${arg_THRESHOLD})
  endif()
  if(DEFINED arg_ALPHA_MASK)
    list(APPEND options --alpha-mask=${arg_ALPHA_MASK})
  elseif(alpha_mask_alone)
    list(APPEND options --alpha-mask)
  endif()
  if(DEFINED arg_SIZE)
    if(NOT arg_SIZE MATCHES "^([0-9]+)[xX]([0-9]+)$" OR CMAKE_MATCH_1 LESS 1 OR CMAKE_MATCH_1 GREATER 65535
       OR CMAKE_MATCH_2 LESS 1 OR CMAKE_MATCH_2 GREATER 65535)
      message(FATAL_ERROR "dotsmith_add_bitmap: SIZE ${arg_SIZE} is not WIDTHxHEIGHT, each from 1 to 65535")
    endif()
    list(APPEND options --size ${arg_SIZE})
  endif()
  foreach(keyword INVERT PREVIEW QUIET C89 FRAMES)
    if(arg_${keyword})
      string(TOLOWER ${keyword} option)
      list(APPEND options --${option})
    endif()
  endforeach()
  set(format c)
  if(DEFINED arg_FORMAT)
    set(format ${arg_FORMAT})
  endif()
  foreach(keyword HEADER STORAGE)
    if(arg_${keyword} AND NOT format STREQUAL "c")
      message(FATAL_ERROR "dotsmith_add_bitmap: ${keyword} needs FORMAT c")
    endif()
  endforeach()
  if(arg_FRAMES AND format STREQUAL "xbm")
    message(FATAL_ERROR "dotsmith_add_bitmap: FRAMES needs FORMAT c, bin or pbm: an X bitmap holds one picture")
  endif()

  set(images "")
  foreach(given IN LISTS arg_IMAGE arg_IMAGES)
    cmake_path(ABSOLUTE_PATH given BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE absolute)
    list(APPEND images ${absolute})
  endforeach()
  list(GET images 0 image)
  if(arg_NAME)
    set(name ${arg_NAME})
  else()
    cmake_path(GET image STEM LAST_ONLY stem)
    string(MAKE_C_IDENTIFIER "${stem}" name)
  endif()
  # Raw bytes and PBM files have no names inside.
  if(format STREQUAL "c" OR format STREQUAL "xbm")
    list(APPEND options --name ${name})
  endif()

  set(folder ${CMAKE_CURRENT_BINARY_DIR}/dotsmith_bitmaps/${target})
  set(output ${folder}/${name}.${format})
  set(outputs ${output})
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
    COMMAND $<TARGET_FILE:Dotsmith::dotpack> ${options} -o ${output} ${images}
    DEPENDS ${images} Dotsmith::dotpack ${tool_build}
    COMMENT "Converting ${image} to ${name}.${format}"
    VERBATIM)
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target} PRIVATE ${folder})
endfunction()
