# cmake -DBUILD_DIR=... -DOWN_TARGETS=a;b -DUPWARD_CASES=target=header;... -P upward_include.cmake
# Builds the include probes of tests/layers/CMakeLists.txt: every layer
# compiles its own header, and no layer compiles a header of a layer it does
# not see (one above it, or beside it).
function(build target result output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

set(faults 0)
foreach(target IN LISTS OWN_TARGETS)
  build(${target} rc out)
  if(NOT rc EQUAL 0)
    message("${target}: a layer's own header does not compile:\n${out}")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()

foreach(case IN LISTS UPWARD_CASES)
  string(REPLACE "=" ";" pair "${case}")
  list(GET pair 0 target)
  list(GET pair 1 header)
  build(${target} rc out)
  if(rc EQUAL 0)
    message("${target}: ${header} compiles in a layer below it")
    math(EXPR faults "${faults} + 1")
  elseif(NOT out MATCHES "${header}[': ]+(No such file|file not found)")
    message("${target}: the compile failed, but not for want of ${header}:\n${out}")
    math(EXPR faults "${faults} + 1")
  else()
    message("${target}: ${header} is out of reach, as it should be")
  endif()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} layer include check(s) failed")
endif()
