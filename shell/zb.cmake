# The start loop: zb runs ZB_MENU and the temp.bat it leaves.
add_library(zb_loop STATIC ${CMAKE_CURRENT_LIST_DIR}/zb_loop.cpp)
target_link_libraries(zb_loop PUBLIC host_dos)
zb_add_program(NAME zb SOURCES ${CMAKE_CURRENT_LIST_DIR}/zb_main.cpp LIBS zb_loop)
