# Sources are collected by folder so that a new file needs no edit of a list.
function(velunor_glob_sources out dir)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  list(FILTER _files EXCLUDE REGEX "/(tests|bench|fuzz)/")
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

function(velunor_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Winvalid-pch
    # Unity batches include each source from a generated file, so GCC no longer sees it as the main
    # file and warns about file-local types in coroutine frames; the warning says nothing useful there.
    -Wno-subobject-linkage)
endfunction()
