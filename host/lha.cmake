# LHA: the archiver stand-in the installer runs (extraction with liblhasa).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LHASA REQUIRED IMPORTED_TARGET liblhasa)
add_library(host_lha STATIC
  ${CMAKE_CURRENT_LIST_DIR}/lha_crc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lha_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lha_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lha_run.cpp)
target_link_libraries(host_lha PUBLIC host_dos PRIVATE PkgConfig::LHASA)
zb_add_program(NAME lha SOURCES ${CMAKE_CURRENT_LIST_DIR}/lha_main.cpp LIBS host_lha)
