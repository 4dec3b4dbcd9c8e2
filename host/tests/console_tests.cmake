# Tests of the console side of the host layer.
zb_add_test(NAME console_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_video_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_cp437_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_input_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_keyboard_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_mouse_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_clock_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/console_display_test.cpp
  LIBS host_console)
