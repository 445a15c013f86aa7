# The documents in the form Debian's policy asks of a package: manual pages, the
# changelog and the README compressed with gzip at its best and without a time stamp
# (so the package is the same from one build to the next), the licence in the
# machine-readable copyright format. Sets debian_manual_pages and debian_documents.
find_program(GZIP gzip REQUIRED)
set(debian_dir ${PROJECT_BINARY_DIR}/debian)

set(compressed)
foreach(document doc/Dotsmith.1 doc/keyprobe.1 doc/changelog README.md)
  get_filename_component(name ${document} NAME)
  add_custom_command(OUTPUT ${debian_dir}/${name}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${document} ${debian_dir}/${name}
                     COMMAND ${GZIP} -9nf ${debian_dir}/${name}
                     DEPENDS ${PROJECT_SOURCE_DIR}/${document}
                     VERBATIM)
  list(APPEND compressed ${debian_dir}/${name}.gz)
endforeach()
add_custom_target(debian_documents ALL DEPENDS ${compressed})
set(debian_manual_pages ${debian_dir}/Dotsmith.1.gz ${debian_dir}/keyprobe.1.gz)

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
