# CLI11 for a cross build. The library is header-only, so this machine's
# /usr/include/CLI serves any target; the cross compiler must not search
# all of /usr/include, so it sees a folder in the build tree that holds
# just a link to CLI/.
set(nk3d_cli11_include ${CMAKE_BINARY_DIR}/cross-include)
if(NOT EXISTS /usr/include/CLI/CLI.hpp)
  set(CLI11_FOUND FALSE)
  set(CLI11_NOT_FOUND_MESSAGE "/usr/include/CLI/CLI.hpp is missing: install libcli11-dev")
  return()
endif()
if(NOT EXISTS ${nk3d_cli11_include}/CLI)
  file(MAKE_DIRECTORY ${nk3d_cli11_include})
  file(CREATE_LINK /usr/include/CLI ${nk3d_cli11_include}/CLI SYMBOLIC)
endif()
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${nk3d_cli11_include})
endif()
set(CLI11_FOUND TRUE)
