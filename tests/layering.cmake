# core/ depends on nothing above it, and the converter reaches core/ only: a
# header of the window shell included from below fails the build's tests.
file(GLOB_RECURSE sources ${SOURCE}/core/*.h ${SOURCE}/core/*.cpp ${SOURCE}/convert/*.h
     ${SOURCE}/convert/*.cpp)
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]shell/")
  if(includes)
    message(SEND_ERROR "${source} includes the window shell: ${includes}")
  endif()
endforeach()
