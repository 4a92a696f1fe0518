# Runs the sample generator into WORK and compares its output with SAMPLES.
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${GENERATOR} ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_samples failed: ${rc}")
endif()
foreach(name testcard.scr testcard.$c)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name} ${SAMPLES}/${name}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "samples/${name} differs from what tools/make_samples.cpp makes")
  endif()
endforeach()
