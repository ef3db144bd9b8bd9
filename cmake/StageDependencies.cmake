# What a cross-build needs beyond the target's own root, staged in the build folder from the
# Debian packages on the build machine: copies of the header-only libraries (CLI11,
# nlohmann-json) with a package file naming the copy, and GoogleTest built from its sources. The
# host's /usr/include itself never reaches the cross-compiler.
set(FOLIO32_STAGE_DIR ${CMAKE_BINARY_DIR}/deps)

# Copies `items` (folders or files under /usr/include) of the Debian package `debian` and makes
# find_package(`package`) give the INTERFACE target `target` over the copy.
function(folio32_stage_headers package target debian)
  foreach(item ${ARGN})
    if(NOT EXISTS /usr/include/${item})
      message(FATAL_ERROR "/usr/include/${item} is missing: install ${debian} (tools/install-deps.sh)")
    endif()
    file(COPY /usr/include/${item} DESTINATION ${FOLIO32_STAGE_DIR}/include)
  endforeach()
  set(dir ${FOLIO32_STAGE_DIR}/cmake/${package})
  file(WRITE ${dir}/${package}Config.cmake
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES\n"
    "    INTERFACE_INCLUDE_DIRECTORIES \"${FOLIO32_STAGE_DIR}/include\")\n"
    "endif()\n")
  set(${package}_DIR ${dir} CACHE PATH "Staged ${package}" FORCE)
endfunction()

folio32_stage_headers(CLI11 CLI11::CLI11 libcli11-dev CLI)
folio32_stage_headers(nlohmann_json nlohmann_json::nlohmann_json nlohmann-json3-dev nlohmann)

# GoogleTest from the sources the googletest package puts in /usr/src, built with the project's
# compiler (a host library would not link), before the project's warning flags apply.
if(FOLIO32_TESTS)
  set(FOLIO32_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  if(NOT EXISTS ${FOLIO32_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${FOLIO32_GOOGLETEST_SOURCE} is missing: install googletest "
                        "(tools/install-deps.sh)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${FOLIO32_GOOGLETEST_SOURCE} ${FOLIO32_STAGE_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endif()
