# mirn-convert stands on core/ alone: none of the viewer's state or procedures
# may be linked into it.
execute_process(COMMAND nm -C ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm could not read ${PROGRAM}")
endif()
foreach(name gViewer ViewerState "ApplyPalette(int)" "ParseCommandLine(" "DecodeScreen()"
        "ReadScreenFile(")
  string(FIND "${symbols}" "${name}" at)
  if(NOT at EQUAL -1)
    message(SEND_ERROR "${PROGRAM} links the viewer's ${name}")
  endif()
endforeach()
string(FIND "${symbols}" "IdentifyScreen" at)
if(at EQUAL -1)
  message(SEND_ERROR "${PROGRAM} shows no symbols of core: the check would prove nothing")
endif()
