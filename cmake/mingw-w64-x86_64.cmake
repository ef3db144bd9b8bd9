# Cross-build for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads compilers), for
# example through the `win32` preset. The programs are linked statically: they run from a bare
# folder, and under Wine without a runtime beside them. Tests run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FOLIO32_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FOLIO32_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FOLIO32_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${FOLIO32_MINGW_TRIPLET}-windres)

# Only the target's own root is searched for headers, libraries and packages: the host's
# /usr/include never reaches the compiler. What the build needs beyond it is staged in the
# build folder (cmake/StageDependencies.cmake).
set(CMAKE_FIND_ROOT_PATH /usr/${FOLIO32_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest and gtest_discover_tests start the test programs through Wine.
find_program(FOLIO32_WINE wine)
if(FOLIO32_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FOLIO32_WINE})
endif()
