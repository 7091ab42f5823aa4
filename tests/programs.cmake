# Builds with the project's own driver, as a user would.
#
#   qel_program(NAME SOURCE... [OUTPUT file] [FLAGS flag...] [EXCLUDE_FROM_ALL])
#
# The result is OUTPUT, by default NAME, in the current build folder. FLAGS -shared makes a module.
function(qel_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg EXCLUDE_FROM_ALL OUTPUT FLAGS)
  if(NOT arg_OUTPUT)
    set(arg_OUTPUT ${name})
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${arg_OUTPUT})
  set(linker ${QEL_BIN}/qelcc)
  set(flags -O2 -Wa,--noexecstack ${QEL_WARNINGS} -I${PROJECT_SOURCE_DIR}/tests ${arg_FLAGS})
  if(-shared IN_LIST flags)
    list(APPEND flags -fPIC)
  endif()

  foreach(source ${arg_UNPARSED_ARGUMENTS})
    get_filename_component(source ${source} ABSOLUTE)
    get_filename_component(base ${source} NAME)
    set(driver ${QEL_BIN}/qelcc)
    if(source MATCHES "[.]cpp$")
      set(driver ${QEL_BIN}/qelc++)
      set(linker ${driver})
    endif()
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${name}.${base}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${driver} ${flags} -c ${source} -o ${object} -MD -MF ${object}.d
      DEPENDS ${source} ${driver} DEPFILE ${object}.d VERBATIM)
    list(APPEND objects ${object})
  endforeach()

  get_filename_component(folder ${output} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  add_custom_command(OUTPUT ${output} COMMAND ${linker} ${objects} ${flags} -o ${output}
    DEPENDS ${objects} ${QEL_LIB}/qelstart.o ${QEL_LIB}/qelmodule.o
    ${QEL_LIB}/libqelmodule_operators.a VERBATIM)
  if(arg_EXCLUDE_FROM_ALL)
    add_custom_target(build-${name} DEPENDS ${output})
  else()
    add_custom_target(build-${name} ALL DEPENDS ${output})
  endif()
  add_dependencies(build-${name} toolchain)
endfunction()

# The same sources on the system's i386 library, to compare with.
#
#   system_program(NAME SOURCE... [EXCLUDE_FROM_ALL])
function(system_program name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE -m32 -funsigned-char -fno-builtin -fno-pie -fno-omit-frame-pointer)
  target_link_options(${name} PRIVATE -m32 -no-pie)
  target_link_libraries(${name} PRIVATE m)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
