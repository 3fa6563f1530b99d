# Steps of the demo installation and the demo site, run as
# `cmake -DSTEP=... -DIN=... -DOUT=... -DSEAL=... -DSITE=... -P demo_steps.cmake`.
#   brand  the brand lines IN (UTF-8) with @SITE@ filled in, converted to GBK and sealed as OUT
#   site   the site sources in the folder IN laid out in the folder OUT: the pages and their
#          stylesheet with @SITE@ filled in, "config.xml" converted to GBK and sealed as "api/config.txt"
# SITE is the demo site's address with a final "/"; SEAL the vornix-seal program.
cmake_minimum_required(VERSION 3.25)

# IN with @SITE@ replaced, as GBK, sealed into OUT; the intermediate files stay in WORK.
function(seal_gbk in out work)
  get_filename_component(name "${in}" NAME)
  configure_file("${in}" "${work}/${name}" @ONLY NEWLINE_STYLE CRLF)
  execute_process(COMMAND iconv -f UTF-8 -t GBK "${work}/${name}" OUTPUT_FILE "${work}/${name}.gbk"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot convert ${in} to GBK")
  endif()
  get_filename_component(folder "${out}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND "${SEAL}" seal "${work}/${name}.gbk" "${out}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

if(NOT SITE MATCHES "/$")
  message(FATAL_ERROR "SITE must end with /")
endif()
set(work "${OUT}.work")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

if(STEP STREQUAL "brand")
  seal_gbk("${IN}" "${OUT}" "${work}")
elseif(STEP STREQUAL "site")
  file(MAKE_DIRECTORY "${OUT}")
  file(GLOB pages RELATIVE "${IN}" "${IN}/*.html" "${IN}/*.css")
  foreach(page IN LISTS pages)
    configure_file("${IN}/${page}" "${OUT}/${page}" @ONLY)
  endforeach()
  seal_gbk("${IN}/config.xml" "${OUT}/api/config.txt" "${work}")
else()
  message(FATAL_ERROR "unknown step '${STEP}'")
endif()
file(REMOVE_RECURSE "${work}")
