# The part copier's side of the installer: the archiver stand-in's CRC for
# the archive writer, and the tool that writes the distribution disk's part
# archives (make_dist.sh runs it when ZB_ARCHIVER names it).
target_link_libraries(install_lib PUBLIC host_lha)
add_executable(make_archives ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_archives.cpp)
target_link_libraries(make_archives PRIVATE install_lib)
file(GLOB_RECURSE install_parts_dist_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dist/*)
list(APPEND install_parts_dist_files
  ${PROJECT_SOURCE_DIR}/typeface/FACEDESK.DAT ${PROJECT_SOURCE_DIR}/dxf/sample/dxfmain.dat
  ${PROJECT_SOURCE_DIR}/dxf/sample/DXFXLAT.HLP ${PROJECT_SOURCE_DIR}/shell/sample/zb_menu.dat
  ${PROJECT_SOURCE_DIR}/shell/sample/ZB_MENU.HLP)
if(TARGET GTest::gtest)
  # The part tests: the archive writer, the disk's archives, the part
  # selection dialog and the part copier, extracting with the built stand-in.
  file(GLOB install_parts_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/parts/*_test.cpp)
  zb_add_test(NAME install_parts_tests SOURCES ${install_parts_test_sources} LIBS install_lib)
  target_compile_definitions(install_parts_tests PRIVATE
    INSTALL_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    BUILD_DIR="${CMAKE_BINARY_DIR}"
    LHA_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(install_parts_tests lha command install_dist)
endif()
