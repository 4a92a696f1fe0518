# Shared part of the MinGW-w64 toolchain files; MIRN_MINGW_TRIPLE names the target.
set(CMAKE_C_COMPILER ${MIRN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MIRN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MIRN_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MIRN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Static runtime: the program needs no DLL beyond Windows' own. The libraries'
# objects carry GCC's intermediate code, which a link optimises whole: -flto=auto
# lets it use the build's jobs rather than one.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -flto=auto")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-flto=auto")
