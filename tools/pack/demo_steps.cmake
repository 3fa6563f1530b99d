# The demo site that offers the demo update, run as
#   cmake -DIN=... -DSITE_DIR=... -DOUT=... -DSEAL=... -DPACK=... -DKEY=... -DSITE=... -DSEAL_STEPS=...
#         -DPYTHON=... -P demo_steps.cmake
# OUT receives the pages of the laid-out demo site SITE_DIR; "update.zip", the demo package
# packed by PACK from IN/update (its "brand.txt" sealed as "smsa.dll" by the brand step of
# SEAL_STEPS, every other file as it is) and signed with the demo key KEY as the main package of
# the version its brand file names (its third line); and as "api/config.txt" the configuration
# IN/site/config-update.xml, which forces the update, with that version, the package's CRC-32 and
# signature filled in. SITE is the demo site's address with a final "/".
cmake_minimum_required(VERSION 3.25)

set(work "${OUT}.work")
file(REMOVE_RECURSE "${work}" "${OUT}")
file(MAKE_DIRECTORY "${work}/package")
file(COPY "${SITE_DIR}/" DESTINATION "${OUT}")

function(seal_document in out)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSTEP=brand "-DIN=${in}" "-DOUT=${out}" "-DSEAL=${SEAL}" "-DSITE=${SITE}"
                          -P "${SEAL_STEPS}"
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

seal_document("${IN}/update/brand.txt" "${work}/package/smsa.dll")
# The version the package is signed and offered as is the one its brand file brings, so that
# once it is installed the same offer is no longer newer.
file(STRINGS "${IN}/update/brand.txt" brand_lines)
list(LENGTH brand_lines brand_count)
if(brand_count LESS 3)
  message(FATAL_ERROR "${IN}/update/brand.txt has no version line")
endif()
list(GET brand_lines 2 VERSION)
file(GLOB extras "${IN}/update/*")
list(REMOVE_ITEM extras "${IN}/update/brand.txt")
file(COPY ${extras} DESTINATION "${work}/package")
execute_process(COMMAND "${PACK}" zip "${work}/package" "${OUT}/update.zip" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${PACK}" sign "${OUT}/update.zip" "${KEY}" --role main --version "${VERSION}" OUTPUT_VARIABLE SIG
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${PYTHON}" -c "import sys, zlib; print(zlib.crc32(open(sys.argv[1], 'rb').read()))"
                        "${OUT}/update.zip"
                OUTPUT_VARIABLE CRC OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

configure_file("${IN}/site/config-update.xml" "${work}/config-update.xml" @ONLY)
seal_document("${work}/config-update.xml" "${OUT}/api/config.txt")
file(REMOVE_RECURSE "${work}")
