# console side of the host layer: text screen, keyboard, mouse, clock on a terminal
add_library(host_console STATIC
  ${CMAKE_CURRENT_LIST_DIR}/console_video.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_mouse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_pump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/term_charset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/term_cp437.cpp
  ${CMAKE_CURRENT_LIST_DIR}/term_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/term_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/term_signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/term_tty.cpp)
# Callers include "host/console.h" or "console.h".
target_include_directories(host_console PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
# The signal handlers have one owner, on the DOS side.
target_link_libraries(host_console PUBLIC host_dos)

zb_add_program(NAME consdemo
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/consdemo.cpp ${CMAKE_CURRENT_LIST_DIR}/console_demo.cpp
  LIBS host_console host_dos)

if(TARGET GTest::gtest)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/console_tests.cmake)
endif()
