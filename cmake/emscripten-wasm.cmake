# Cross build to WebAssembly with Debian's emscripten (the browser edition, and the libraries'
# unit tests under Node):
#   cmake -S . -B build-web -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten-wasm.cmake
# C++ exceptions on (emscripten leaves them off by default); its link steps run Node scripts
# that need Debian's Node modules (acorn), which this Node does not search by itself. The test
# programs run under Node, without its fetch: emscripten's loader would fetch the .wasm by URL
# where a path is wanted.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
find_program(QUIB_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUIB_NODE};--no-experimental-fetch
    CACHE STRING "Runs the target's programs" FORCE)
