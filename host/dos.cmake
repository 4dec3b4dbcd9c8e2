# DOS side of the host layer
add_library(host_dos STATIC
  ${CMAKE_CURRENT_LIST_DIR}/dos_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_find.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_printer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_signals.cpp)
# Callers include "host/dos.h" or "dos.h".
target_include_directories(host_dos PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)

# Our COMMAND.COM: "command /c LINE", "command FILE.BAT ARGS" or a session.
zb_add_program(NAME command SOURCES ${CMAKE_CURRENT_LIST_DIR}/dos_command_main.cpp LIBS host_dos)

include(${CMAKE_CURRENT_LIST_DIR}/lha.cmake)

if(TARGET GTest::gtest)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/dos_tests.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/lha_tests.cmake)
endif()
