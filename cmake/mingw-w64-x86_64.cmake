# Cross-compiling forth.exe for 64-bit Windows with Debian's mingw-w64 (the posix threads
# variant, g++-mingw-w64-x86-64-posix, whose C++ library has std::thread and friends).
# Linked statically: the program needs no DLL beyond those every Windows has. The tests run
# under Wine (Debian's wine, wine64) through tests/windows/wine-run, which keeps its Wine
# prefix inside the build tree. Used by the windows preset (CMakePresets.json).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)  # GoogleTest's project enables C as well
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(mingw_root /usr/x86_64-w64-mingw32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(WINE wine REQUIRED)
# CMake runs test programs through it (add_test, gtest_discover_tests); the wrapper makes the
# prefix on first use and keeps Wine quiet.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run ${CMAKE_BINARY_DIR}/wineprefix)

set(CMAKE_FIND_ROOT_PATH ${mingw_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
