# console side of the host layer
add_library(host_console INTERFACE)
target_include_directories(host_console INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
