# emulated DRAVIX driver
find_package(PNG REQUIRED)
find_package(SDL2 REQUIRED)

add_library(host_dravix STATIC
  ${CMAKE_CURRENT_LIST_DIR}/dravix_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dravix_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dravix_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dravix_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dravix_png.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dravix_window.cpp)
# Callers include "host/dravix.h" or "dravix.h".
target_include_directories(host_dravix PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
# SDL2 is opened at run time, only for a window: its headers, not its library.
target_include_directories(host_dravix PRIVATE $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(host_dravix PUBLIC host_dos host_console PRIVATE PNG::PNG ${CMAKE_DL_LIBS})

zb_add_program(NAME dravdemo
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dravdemo.cpp ${CMAKE_CURRENT_LIST_DIR}/dravix_demo.cpp
  LIBS host_dravix)

if(TARGET GTest::gtest)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/dravix_tests.cmake)
endif()
