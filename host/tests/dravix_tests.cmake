# Tests of the emulated DRAVIX driver.
zb_add_test(NAME dravix_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dravix_binding_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dravix_display_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dravix_rows_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dravix_png_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dravix_settings_test.cpp
  LIBS host_dravix PNG::PNG)

# The window test runs a probe program under Xvfb.
add_executable(dravix_window_probe ${CMAKE_CURRENT_LIST_DIR}/dravix_window_probe.cpp)
target_link_libraries(dravix_window_probe PRIVATE host_dravix SDL2::SDL2)
zb_add_test(NAME dravix_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dravix_window_test.cpp
  LIBS host_dravix)
target_compile_definitions(dravix_window_tests PRIVATE
  DRAVIX_WINDOW_PROBE="$<TARGET_FILE:dravix_window_probe>")
add_dependencies(dravix_window_tests dravix_window_probe)

# dravdemo from its command line, one case in a tmux pane.
zb_add_test(NAME dravix_demo_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dravix_demo_test.cpp
  LIBS host_dravix)
target_compile_definitions(dravix_demo_tests PRIVATE DRAVDEMO_PATH="$<TARGET_FILE:dravdemo>")
add_dependencies(dravix_demo_tests dravdemo)
