# The native programs as the Debian package installs them: into bin/, and a
# stripped install (cmake --install --strip, and CPack's) also drops the
# compilers' version notes, as Debian's own packages do.
function(mirn_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION bin)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/$<TARGET_FILE_NAME:${target}>\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
endfunction()
