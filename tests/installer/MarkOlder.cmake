# Makes a copy of a program folder into an "older" one whose every file differs by a mark at its end (cmake -DFROM=... -DTO=... -P).
# An install over it must leave none of the marks: each file replaced, none kept. A mark at the
# end leaves the programs runnable (bytes past a PE image are never loaded).
file(REMOVE_RECURSE ${TO})
file(COPY ${FROM}/ DESTINATION ${TO})
file(GLOB_RECURSE files ${TO}/*)
foreach(file ${files})
  file(APPEND ${file} "\nolder package\n")
endforeach()
