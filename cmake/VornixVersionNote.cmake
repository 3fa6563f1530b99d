# vornix_add_version_note(TARGET FILE_VERSION a.b.c.d PRODUCT_VERSION a.b.c.d DESCRIPTION text
#                         ORIGINAL_FILENAME name)
# Compiles a note section "Vornix" into the executable that carries its version: the file
# version and the product version as four 16-bit numbers each, then NUL-separated
# "Key=Value" texts. GetFileVersionText reads it back; `readelf -n` shows it.
set(_vornix_note_template "${CMAKE_CURRENT_LIST_DIR}/version_note.c.in")

function(_vornix_split_version version out)
  string(REPLACE "." ";" parts "${version}")
  list(LENGTH parts n)
  if(NOT n EQUAL 4)
    message(FATAL_ERROR "Version '${version}' must have four dot-separated numbers")
  endif()
  foreach(p IN LISTS parts)
    if(NOT p MATCHES "^[0-9]+$" OR p GREATER 65535)
      message(FATAL_ERROR "Version '${version}' must consist of numbers from 0 to 65535")
    endif()
  endforeach()
  string(REPLACE ";" ", " joined "${parts}")
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

function(vornix_add_version_note target)
  cmake_parse_arguments(ARG "" "FILE_VERSION;PRODUCT_VERSION;DESCRIPTION;ORIGINAL_FILENAME" "" ${ARGN})
  _vornix_split_version("${ARG_FILE_VERSION}" NOTE_FILE_VERSION)
  _vornix_split_version("${ARG_PRODUCT_VERSION}" NOTE_PRODUCT_VERSION)
  set(NOTE_FILE_VERSION_TEXT "${ARG_FILE_VERSION}")
  set(NOTE_PRODUCT_VERSION_TEXT "${ARG_PRODUCT_VERSION}")
  set(NOTE_DESCRIPTION "${ARG_DESCRIPTION}")
  set(NOTE_ORIGINAL_FILENAME "${ARG_ORIGINAL_FILENAME}")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.c")
  configure_file("${_vornix_note_template}" "${out}" @ONLY)
  target_sources(${target} PRIVATE "${out}")
endfunction()
