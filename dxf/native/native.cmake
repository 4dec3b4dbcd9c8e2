# The native side of the translator: drawing sets and detail files.
add_library(dxf_native STATIC native/native_format.cpp native/native_reader.cpp native/native_writer.cpp
  native/native_emit.cpp native/native_dimension.cpp)
target_link_libraries(dxf_native PUBLIC dxf_core)

set(NATIVE_TEST_DEFINES
  NATIVE_CHECK_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/native_check_dxf.py"
  NATIVE_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/native_golden")
zb_add_test(NAME dxf_native_reader_test SOURCES tests/native_reader_test.cpp LIBS dxf_native dxf_io)
target_compile_definitions(dxf_native_reader_test PRIVATE ${NATIVE_TEST_DEFINES})
zb_add_test(NAME dxf_native_fuzz_test SOURCES tests/native_fuzz_test.cpp LIBS dxf_native dxf_io)
target_compile_definitions(dxf_native_fuzz_test PRIVATE ${NATIVE_TEST_DEFINES})
zb_add_test(NAME dxf_native_writer_test SOURCES tests/native_writer_test.cpp tests/native_round_trip_test.cpp
  LIBS dxf_native dxf_io)
target_compile_definitions(dxf_native_writer_test PRIVATE ${NATIVE_TEST_DEFINES})
