# Tests of the console side of the host layer.
zb_add_test(NAME console_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_video_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_cp437_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_input_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_keyboard_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_mouse_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_clock_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_display_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/term_charset_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_demo_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_pty_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_hooks_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../console_demo.cpp
  LIBS host_console host_dos)

zb_add_test(NAME console_tmux_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_tmux_test.cpp
  LIBS host_console)
target_compile_definitions(console_tmux_tests PRIVATE CONSDEMO_PATH="$<TARGET_FILE:consdemo>")
add_dependencies(console_tmux_tests consdemo)
