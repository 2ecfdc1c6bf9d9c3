# Cross build for 64-bit Windows with Debian's MinGW-w64 compiler (g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Every program links statically (-static: the C++ runtime and winpthread inside the .exe), so
# each .exe needs only Windows' own DLLs. The build's tests run under Wine (wine-run.in).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUIB_MINGW_TRIPLE x86_64-w64-mingw32)
# The POSIX thread model of the compiler: std::thread and std::mutex work with it.
set(CMAKE_C_COMPILER ${QUIB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUIB_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUIB_MINGW_TRIPLE}-windres)

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUIB_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
