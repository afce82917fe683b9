# Cross-building for Windows with MinGW-w64 (the -posix compilers, whose C++ threads come from
# winpthreads). TORVELHOST_WINDOWS_ARCH picks i686 (the shipping build: the outside components
# are 32-bit in-process servers) or x86_64.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT DEFINED TORVELHOST_WINDOWS_ARCH)
  set(TORVELHOST_WINDOWS_ARCH i686)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${TORVELHOST_WINDOWS_ARCH})
set(triple ${TORVELHOST_WINDOWS_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC 12 for 32-bit targets reports overlapping copies inside std::string's operator+ that
# cannot happen (a known false positive of -Wrestrict), which the presets' warnings-as-errors would
# turn into failures.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# The run-time libraries are linked in, so the programs import nothing but system libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
