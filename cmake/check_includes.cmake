# Fails when a quoted include under DIR names no file, from the repository
# root or beside the including file. The benchmarks are built only on
# demand, so a header moved elsewhere would otherwise go unnoticed there.
#   cmake -DROOT=<repository> -DDIR=<folder> -P check_includes.cmake
file(GLOB_RECURSE sources "${DIR}/*.cpp" "${DIR}/*.h")
set(missing "")
foreach(source IN LISTS sources)
  get_filename_component(folder "${source}" DIRECTORY)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
    if(NOT EXISTS "${ROOT}/${name}" AND NOT EXISTS "${folder}/${name}")
      file(RELATIVE_PATH shown "${ROOT}" "${source}")
      list(APPEND missing "${shown}: ${name}")
    endif()
  endforeach()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "includes that name no file:\n  ${text}")
endif()
