# The layers stand on each other in one direction: core/ on nothing above it
# (its PNG writer for the native programs, core/picture/png_image_posix, on
# libspng), the viewer (viewer/, shell/) on core/ alone, and mirn-convert
# (convert/) and the thumbnailers (thumbs/) on core/ and never on each other. Windows is reached only from
# core's *_win32.cpp adapters, the viewer, the converter's *_win32 files and the
# DLL's COM files.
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
file(GLOB_RECURSE thumbs_sources ${SOURCE}/thumbs/*.h ${SOURCE}/thumbs/*.cpp)
file(GLOB_RECURSE viewer_sources ${SOURCE}/viewer/*.h ${SOURCE}/viewer/*.cpp ${SOURCE}/shell/*.h
     ${SOURCE}/shell/*.cpp)
set(include "^[ \t]*#[ \t]*include[ \t]*[<\"]")

reject("${core_sources}" "${include}(shell|viewer|convert|thumbs)/" "includes a layer above core")
reject("${core_sources}" "gViewer|ViewerState" "uses the viewer's state")
set(core_portable ${core_sources})
list(FILTER core_portable EXCLUDE REGEX "/core/win32/|_win32\\.cpp$|/win32_io\\.h$")
reject("${core_portable}" "${include}windows\\.h" "includes <windows.h> outside the adapters")
reject("${convert_sources}" "${include}(shell|viewer)/" "reaches into the viewer")
# The converter's planning, naming and conversion are one copy for both systems:
# what differs by system is in its *_posix.cpp and *_win32.{cpp,h} files alone.
set(convert_shared ${convert_sources})
list(FILTER convert_shared EXCLUDE REGEX "_(posix|win32)\\.(cpp|h)$")
reject("${convert_shared}" "${include}(windows|objbase|wincodec)\\.h"
       "includes Windows outside the converter's *_win32 files")
reject("${convert_shared}" "${include}(unistd|fcntl|dirent|pthread|sched|spawn)\\.h|${include}sys/"
       "includes a POSIX header outside the converter's *_posix files")
reject("${viewer_sources}" "${include}convert/|${include}core/picture/png_image_posix"
       "reaches into the native programs")
# The thumbnailers stand on core alone; their fitting and
# listing stay portable.
reject("${thumbs_sources}" "${include}(shell|viewer|convert)/" "reaches into another front end")
set(thumbs_portable ${thumbs_sources})
list(FILTER thumbs_portable EXCLUDE REGEX "_win32\\.(cpp|h)$|/class_id\\.h$")
reject("${thumbs_portable}" "${include}(windows|ole2|guiddef)\\.h" "includes Windows outside its COM files")
