# The layers stand on each other in one direction: core/ on nothing above it,
# the viewer (viewer/, shell/) and mirn-convert (convert/) on core/ alone and
# never on each other. Windows is reached only from core's *_win32.cpp adapters
# and the viewer.
set(failed FALSE)
function(reject sources pattern why)
  foreach(source ${sources})
    file(STRINGS ${source} hits REGEX "${pattern}")
    if(hits)
      message(SEND_ERROR "${source} ${why}: ${hits}")
    endif()
  endforeach()
endfunction()

file(GLOB_RECURSE core_sources ${SOURCE}/core/*.h ${SOURCE}/core/*.cpp)
file(GLOB_RECURSE convert_sources ${SOURCE}/convert/*.h ${SOURCE}/convert/*.cpp)
file(GLOB_RECURSE viewer_sources ${SOURCE}/viewer/*.h ${SOURCE}/viewer/*.cpp ${SOURCE}/shell/*.h
     ${SOURCE}/shell/*.cpp)
set(include "^[ \t]*#[ \t]*include[ \t]*[<\"]")

reject("${core_sources}" "${include}(shell|viewer|convert)/" "includes a layer above core")
reject("${core_sources}" "gViewer|ViewerState" "uses the viewer's state")
set(core_portable ${core_sources})
list(FILTER core_portable EXCLUDE REGEX "_win32\\.cpp$|/win32_io\\.h$")
reject("${core_portable}" "${include}windows\\.h" "includes <windows.h> outside the adapters")
reject("${convert_sources}" "${include}(shell|viewer)/" "reaches into the viewer")
reject("${viewer_sources}" "${include}convert/" "reaches into mirn-convert")
