# The documents in the form Debian's policy asks of a package: manual pages, the
# changelog and the README compressed with gzip at its best and without a time stamp
# (so the package is the same from one build to the next), the licence in the
# machine-readable copyright format. Sets debian_manual_pages and debian_documents.
find_program(GZIP gzip REQUIRED)
set(debian_dir ${PROJECT_BINARY_DIR}/debian)

# Every manual page in doc/ goes into section 1.
file(GLOB manual_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.1)
set(compressed)
set(debian_manual_pages)
foreach(document ${manual_pages} ${PROJECT_SOURCE_DIR}/doc/changelog ${PROJECT_SOURCE_DIR}/README.md)
  get_filename_component(name ${document} NAME)
  add_custom_command(OUTPUT ${debian_dir}/${name}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${document} ${debian_dir}/${name}
                     COMMAND ${GZIP} -9nf ${debian_dir}/${name}
                     DEPENDS ${document}
                     VERBATIM)
  list(APPEND compressed ${debian_dir}/${name}.gz)
  if(document IN_LIST manual_pages)
    list(APPEND debian_manual_pages ${debian_dir}/${name}.gz)
  endif()
endforeach()
add_custom_target(debian_documents ALL DEPENDS ${compressed})

# LICENSE holds the MIT licence, which Debian calls Expat: its copyright line goes to
# the header, its text, indented and with "." for empty lines, to the licence field.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)\n+(.*[^\n])" found "${licence}")
if(NOT found)
  message(FATAL_ERROR "LICENSE: no copyright line followed by the licence text")
endif()
set(licence_holder ${CMAKE_MATCH_1})
string(REGEX REPLACE "\n\n" "\n.\n" licence_text "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\n" "\n " licence_text " ${licence_text}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian-copyright.in ${debian_dir}/copyright @ONLY)
set(debian_documents ${debian_dir}/changelog.gz ${debian_dir}/README.md.gz ${debian_dir}/copyright)
