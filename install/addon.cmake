# The add-on diskette of the sample set (the build's addon/): the packages
# of install/addon, each a description file and its stored archive.
add_executable(make_addon ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_addon.cpp)
target_link_libraries(make_addon PRIVATE install_lib)
file(GLOB_RECURSE install_addon_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/addon/*)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/addon/ZBSYMBOL.LZH
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/addon
  COMMAND make_addon ${CMAKE_BINARY_DIR}/addon ${CMAKE_CURRENT_SOURCE_DIR}/addon
  DEPENDS make_addon ${install_addon_files}
  COMMENT "Writing the add-on diskette addon/")
add_custom_target(install_addon ALL DEPENDS ${CMAKE_BINARY_DIR}/addon/ZBSYMBOL.LZH)
if(TARGET GTest::gtest)
  cmake_language(DEFER CALL add_dependencies install_tests install_addon lha)
  cmake_language(DEFER CALL target_compile_definitions install_tests PRIVATE
                 ADDON_DIR="${CMAKE_BINARY_DIR}/addon" ADDON_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/addon")
endif()
