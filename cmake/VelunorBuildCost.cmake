# What keeps a clean build cheap on a two-core machine, applied to every target
# by default so new files and targets follow without extra work:
# - unity batches: each batch parses the shared headers and instantiates the
#   shared templates once;
# - two precompiled headers, one for the optimised libraries and programs and one
#   for the test programs; every target reuses one of them instead of building its own;
# - no debug information in the default build (the dev preset of CMakePresets.json
#   has it), and test code compiled without optimisation.

option(VELUNOR_UNITY "Compile sources in unity batches" ON)
set(CMAKE_UNITY_BUILD ${VELUNOR_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)

# Release here means -O2 without debug information.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

set(VELUNOR_PCH_HEADERS
  <algorithm> <functional> <memory> <optional> <vector> <map>
  <QtCore> <QtGui> <QtWidgets> <QtNetwork>
  <QCoro/QCoroTask> <QCoro/QCoroSignal> <QCoro/QCoroNetworkReply>
  <nlohmann/json.hpp>)

# The header of the libraries and programs.
add_library(velunor_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(velunor_pch PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network
  QCoro6::Core QCoro6::Network nlohmann_json::nlohmann_json)
target_precompile_headers(velunor_pch PRIVATE ${VELUNOR_PCH_HEADERS})
set_target_properties(velunor_pch PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)

function(velunor_use_pch target)
  target_precompile_headers(${target} REUSE_FROM velunor_pch)
  # A compiled-in resource is a byte array that includes no header; loading the shared
  # header costs more than compiling the array. rcc runs here instead of automoc's pass
  # so that the generated file can skip the header.
  get_target_property(_sources ${target} SOURCES)
  list(FILTER _sources INCLUDE REGEX "\\.qrc$")
  foreach(_qrc ${_sources})
    set_source_files_properties(${_qrc} PROPERTIES SKIP_AUTORCC ON)
    qt6_add_resources(_generated ${_qrc})
    set_source_files_properties(${_generated} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
    target_sources(${target} PRIVATE ${_generated})
    unset(_generated)
  endforeach()
endfunction()

# A program whose own sources need no moc still gets an automoc file to compile; it is
# empty, and with the shared header it would load that header (seconds) for nothing.
function(velunor_light_mocs target)
  get_target_property(_bin ${target} BINARY_DIR)
  set_source_files_properties(${_bin}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# moc runs on every header with Q_OBJECT and reads each header those include, from every
# include folder it is given. Automoc gives it the compiler's own folders too, so each run
# also read the standard library's headers: most of its time, and nothing moc uses (its
# output is the same without them; Qt's headers, which tell it the QObject classes, stay).
# Every target's automoc therefore gets a moc that leaves out the compiler's folders
# (cmake/moc.in). Called at the end of the top folder, when every target exists.
option(VELUNOR_LIGHT_MOC "Run moc without the compiler's own include folders" ON)
function(velunor_light_moc_everywhere)
  if(NOT VELUNOR_LIGHT_MOC)
    return()
  endif()
  get_target_property(VELUNOR_REAL_MOC Qt6::moc LOCATION)
  set(VELUNOR_MOC_SKIPPED "")
  foreach(_dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    list(APPEND VELUNOR_MOC_SKIPPED "-I${_dir}")
  endforeach()
  list(JOIN VELUNOR_MOC_SKIPPED "|" VELUNOR_MOC_SKIPPED)
  set(_moc ${CMAKE_BINARY_DIR}/velunor-moc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/moc.in ${_moc} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(_dirs ${CMAKE_SOURCE_DIR})
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_sub DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_sub})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target ${_targets})
      get_target_property(_type ${_target} TYPE)
      if(NOT _type MATCHES "INTERFACE_LIBRARY|UTILITY")
        set_target_properties(${_target} PROPERTIES AUTOMOC_EXECUTABLE ${_moc})
      endif()
    endforeach()
  endwhile()
endfunction()
