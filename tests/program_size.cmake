# mirn.exe stays small and imports only what it always did: the libraries it
# needs later are bound from the system folder when first used.
# zlib is inside it (about 34 KiB of inflate and CRC-32 for zips, gzip files,
# SZX and RZX), beside the readers of every form and container and the sort
# that puts a zip's members in order.
file(SIZE ${PROGRAM} bytes)
if(bytes GREATER 163840)
  message(SEND_ERROR "${PROGRAM} is ${bytes} bytes, more than 160 KiB")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
string(REPLACE "DLL Name: " "" names "${names}")
string(TOUPPER "${names}" names)
list(SORT names)
set(allowed ADVAPI32.DLL GDI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL)
if(NOT names STREQUAL allowed)
  message(SEND_ERROR "${PROGRAM} imports ${names}, not ${allowed}")
endif()
