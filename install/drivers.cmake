# The driver dialogs' test tool: drvprobe opens one dialog on a drive map
# for the tmux tests (not a deliverable).
add_executable(drvprobe ${CMAKE_CURRENT_SOURCE_DIR}/tools/drvprobe.cpp)
target_link_libraries(drvprobe PRIVATE install_lib)
if(TARGET GTest::gtest)
  cmake_language(DEFER CALL add_dependencies install_tests drvprobe)
  cmake_language(DEFER CALL target_compile_definitions install_tests PRIVATE DRVPROBE_PATH="$<TARGET_FILE:drvprobe>")
endif()
