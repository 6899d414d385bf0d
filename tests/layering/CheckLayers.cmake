# Fails when a source file includes a header of a folder at or above its own level.
# cmake -DROOT=DIR -P CheckLayers.cmake
#
# The folders in the order they build on each other. A file may include headers of its own
# folder and of folders on a lower level only; two folders on one level stay apart, and so do
# the pairs named below. Tests and benchmarks sit on top and may include anything.
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)

set(levels
  "platform glossa"
  "host segment"
  "shell"
  "jobs"
  "window"
  "sender"
  "senddialog"
  "preview"
  "standin"
  "tools")

# Folders that stay apart although one sits above the other: the sender's core is built for
# the command line and the senders alike and never reaches the toolbar's window.
set(apart_sender window)
# The send window: its behaviour and its Win32 side (senddialog/win32) are the senders' window,
# never the toolbar's.
set(apart_senddialog window)

if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers.cmake: ROOT is not set")
endif()

set(level 0)
foreach(folders IN LISTS levels)
  separate_arguments(folders)
  foreach(folder IN LISTS folders)
    set(level_${folder} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

set(problems "")
set(checked 0)
foreach(folders IN LISTS levels)
  separate_arguments(folders)
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp
         ${ROOT}/${folder}/*.in ${ROOT}/${folder}/*.rc)
    foreach(source IN LISTS sources)
      math(EXPR checked "${checked} + 1")
      file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" target "${line}")
        if(target STREQUAL folder OR NOT DEFINED level_${target})
          continue()
        endif()
        if(NOT level_${target} LESS level_${folder} OR target IN_LIST apart_${folder})
          string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
          string(APPEND problems "  ${source} includes ${header}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "CheckLayers.cmake: no source files under ${ROOT}")
endif()
if(problems)
  message(FATAL_ERROR "Includes that reach a folder at or above their own level:\n${problems}")
endif()
message(STATUS "${checked} files, every include reaches down")
