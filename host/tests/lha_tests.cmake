# Tests of the archiver stand-in, judged against lhasa's extraction.
zb_add_test(NAME lha_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lha_test.cpp
  LIBS host_lha)
target_compile_definitions(lha_tests PRIVATE LHA_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
                                             LHA_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/lha")
add_dependencies(lha_tests lha command)
