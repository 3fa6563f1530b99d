# The demo installation at VORNIX_DEMO_DIR: the target `demo` gathers what each subsystem adds.
#   vornix_demo_program(target)         copies the built program into the installation folder
#   vornix_demo_step(name COMMAND ...)  runs a step that writes data files into it
add_custom_target(demo COMMAND "${CMAKE_COMMAND}" -E echo "Demo installation: ${VORNIX_DEMO_DIR}")

function(vornix_demo_program target)
  add_custom_target(demo_program_${target}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${VORNIX_DEMO_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:${target}>" "${VORNIX_DEMO_DIR}/"
    VERBATIM)
  add_dependencies(demo_program_${target} ${target})
  add_dependencies(demo demo_program_${target})
endfunction()

function(vornix_demo_step name)
  cmake_parse_arguments(ARG "" "" "COMMAND;DEPENDS" ${ARGN})
  add_custom_target(demo_step_${name}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${VORNIX_DEMO_DIR}"
    COMMAND ${ARG_COMMAND}
    VERBATIM)
  if(ARG_DEPENDS)
    add_dependencies(demo_step_${name} ${ARG_DEPENDS})
  endif()
  add_dependencies(demo demo_step_${name})
endfunction()
