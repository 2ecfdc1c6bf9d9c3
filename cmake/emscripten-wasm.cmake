# Cross build to WebAssembly with Debian's emscripten (the web edition, and the libraries'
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
# Release's optimisation level, the one place it is set, for compiling and linking alike (the
# link takes the compile flags first), one per build kind; a cache default, which
# -DCMAKE_CXX_FLAGS_RELEASE=... still overrides:
# - the page (QUIB_WEB_PAGE on, make web): for size, -Oz with link-time optimisation, not
#   CMake's -O3. Its modules are what a visitor downloads, and ASYNCIFY grows with what the
#   optimiser inlines. -flto reaches the link too, which then takes emscripten's own libraries
#   in their LTO form. Measured (gzip -9): the toolbox's wasm 158 KB at -Os, 156 KB at -Oz,
#   148 KB at -Os -flto, 147 KB at -Oz -flto; the editor's 76, 75, 66 and 65 KB.
# - the libraries' unit tests alone (QUIB_WEB_PAGE=OFF, make test-web-units): -O2, which nobody
#   downloads; the tests run five times faster under Node than at -Os (the install stopped at
#   each of its operations: 3 s against 16 s).
if(DEFINED QUIB_WEB_PAGE AND NOT QUIB_WEB_PAGE)
  set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of a Release build")
else()
  set(CMAKE_CXX_FLAGS_RELEASE "-Oz -flto -DNDEBUG" CACHE STRING "Flags of a Release build")
endif()
