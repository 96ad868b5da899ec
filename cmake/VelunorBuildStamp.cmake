# A stamp of this build folder. The engine knows it, and each library the program
# loads on first use carries it; a library whose stamp differs (from another build,
# say after an update replaced files while the program ran) is treated as missing
# (engine/lazy_library.h). Made once per build folder and kept in its cache.
if(NOT VELUNOR_BUILD_STAMP)
  string(RANDOM LENGTH 16 _velunor_random)
  string(TIMESTAMP _velunor_time "%Y%m%dT%H%M%SZ" UTC)
  set(VELUNOR_BUILD_STAMP "${PROJECT_VERSION}-${_velunor_time}-${_velunor_random}" CACHE INTERNAL
    "The stamp the libraries loaded on first use must carry")
endif()
set(VELUNOR_STAMP_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_stamp.cpp.in ${VELUNOR_STAMP_DIR}/build_stamp.cpp @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/library_build_stamp.cpp.in ${VELUNOR_STAMP_DIR}/library_build_stamp.cpp @ONLY)
# Compiled on their own: in a unity batch or with the shared header the stamp,
# which differs per build folder, would keep the whole batch out of the compiler cache.
function(_velunor_add_stamp target file)
  set_source_files_properties(${file} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${file})
endfunction()

# The engine, which checks the stamp.
function(velunor_stamp_checker target)
  _velunor_add_stamp(${target} ${VELUNOR_STAMP_DIR}/build_stamp.cpp)
endfunction()

# A library of the program's own that it loads on first use.
function(velunor_lazy_library target)
  _velunor_add_stamp(${target} ${VELUNOR_STAMP_DIR}/library_build_stamp.cpp)
endfunction()
