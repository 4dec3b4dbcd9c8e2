# Tests of the DOS side of the host layer.
add_executable(dos_child ${CMAKE_CURRENT_LIST_DIR}/dos_child.cpp)
target_link_libraries(dos_child PRIVATE host_dos)

zb_add_test(NAME dos_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dos_fixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dos_path_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dos_file_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dos_companion_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dos_stream_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dos_find_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dos_command_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dos_process_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dos_program_test.cpp
  LIBS host_dos)
target_compile_definitions(dos_tests PRIVATE DOS_CHILD_PATH="$<TARGET_FILE:dos_child>"
                                              DOS_COMMAND_PATH="$<TARGET_FILE:command>")
add_dependencies(dos_tests dos_child command)
