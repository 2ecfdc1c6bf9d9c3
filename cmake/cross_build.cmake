# What a cross build (the Windows one, cmake/mingw-w64-x86_64.cmake) takes from the build
# machine: the header-only JSON library, GoogleTest built from its sources for the target, and
# Wine to run the target's programs for the tests.

# nlohmann-json is headers only: the build machine's copy, seen through a folder of its own so
# that the machine's other headers stay out of the target's include path.
find_path(QUIB_HOST_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/local/include /usr/include
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(quib_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${quib_host_headers})
file(CREATE_LINK ${QUIB_HOST_JSON_INCLUDE}/nlohmann ${quib_host_headers}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES ${quib_host_headers})

# GoogleTest's sources as Debian ships them (the googletest package).
set(QUIB_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
macro(quib_cross_gtest)
  if(NOT EXISTS ${QUIB_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in QUIB_GTEST_SOURCE (${QUIB_GTEST_SOURCE}): "
                        "install the googletest package")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)  # Windows' own threads; the browser has none
  add_subdirectory(${QUIB_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endmacro()

# Wine runs the Windows programs of the tests, each through BUILD/wine-run in one prefix under
# the build folder (BUILD/wine). Debian puts the wine64 loader outside the PATH.
if(CMAKE_HOST_UNIX AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QUIB_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  find_program(QUIB_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine
               NO_CMAKE_FIND_ROOT_PATH)
  if(QUIB_WINE AND QUIB_WINESERVER)
    set(QUIB_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
                   @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                   GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
    # Every test that runs a program under Wine requires the fixture QUIB_WINE_FIXTURE: its
    # setup makes the prefix (the first time) and starts the server with its services before
    # any of them, so that they do not all wait on that at once; its cleanup (BUILD/wine-stop)
    # stops the servers wine-run leaves up once the last of them ends, passed or failed.
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-stop.in ${CMAKE_BINARY_DIR}/wine-stop
                   @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                   GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(QUIB_WINE_FIXTURE wine_servers)
    if(BUILD_TESTING)
      add_test(NAME wine_server_started COMMAND ${CMAKE_BINARY_DIR}/wine-run cmd /c exit)
      set_tests_properties(wine_server_started PROPERTIES FIXTURES_SETUP ${QUIB_WINE_FIXTURE})
      add_test(NAME wine_servers_stopped COMMAND ${CMAKE_BINARY_DIR}/wine-stop)
      set_tests_properties(wine_servers_stopped PROPERTIES FIXTURES_CLEANUP ${QUIB_WINE_FIXTURE})
    endif()
  elseif(BUILD_TESTING)
    message(FATAL_ERROR "The tests of a Windows build run under Wine: install wine64")
  endif()
endif()
