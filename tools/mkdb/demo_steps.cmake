# Steps of the demo installation, run as `cmake -DSTEP=... -DIN=... -DOUT=... [-DMKDB=...] -P demo_steps.cmake`.
#   regions   IN (UTF-8) converted to GBK as OUT
#   database  OUT built from the CSV IN with the program MKDB (its folder made first)
#   settings  IN copied to OUT only when OUT does not exist yet: the user's settings survive a rebuild
cmake_minimum_required(VERSION 3.25)

if(STEP STREQUAL "regions")
  execute_process(COMMAND iconv -f UTF-8 -t GBK "${IN}" OUTPUT_FILE "${OUT}.tmp" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(REMOVE "${OUT}.tmp")
    message(FATAL_ERROR "cannot convert ${IN} to GBK")
  endif()
  file(RENAME "${OUT}.tmp" "${OUT}")
elseif(STEP STREQUAL "database")
  get_filename_component(folder "${OUT}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND "${MKDB}" "${IN}" "${OUT}" COMMAND_ERROR_IS_FATAL ANY)
elseif(STEP STREQUAL "settings")
  if(NOT EXISTS "${OUT}")
    file(COPY_FILE "${IN}" "${OUT}")
  endif()
else()
  message(FATAL_ERROR "unknown step '${STEP}'")
endif()
