# The installer's sequences (first installation, part installation,
# configuration) run headless on the distribution disk the build generated.
if(TARGET GTest::gtest)
  file(GLOB install_sequences_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/sequences/*_test.cpp)
  zb_add_test(NAME install_sequences_tests SOURCES ${install_sequences_test_sources} LIBS install_lib)
  target_compile_definitions(install_sequences_tests PRIVATE
    INSTALL_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    BUILD_DIR="${CMAKE_BINARY_DIR}"
    LHA_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    INSTALL_SUITE_SH="${PROJECT_SOURCE_DIR}/scripts/install_suite.sh"
    SUITE_SH="${PROJECT_SOURCE_DIR}/scripts/suite.sh")
  add_dependencies(install_sequences_tests lha command install_dist install_program make_archives zb zb_menu facedesk)
endif()
