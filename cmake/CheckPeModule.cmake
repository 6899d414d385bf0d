# Checks a built Windows module with the cross toolchain's objdump: its machine, and for a DLL
# that it exports nothing. Usage: cmake -DOBJDUMP=... -DFILE=... -DFORMAT=pei-i386 [-DDLL=ON] -P
execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${FILE} failed")
endif()
if(NOT headers MATCHES "file format ${FORMAT}\n")
  message(FATAL_ERROR "${FILE} is not ${FORMAT}")
endif()
if(DLL)
  if(NOT headers MATCHES "\n[ \t]*DLL\n")
    message(FATAL_ERROR "${FILE} is not a DLL")
  endif()
  # GNU ld always writes an export directory; its counts of functions and names must be 0.
  string(REGEX MATCH "Number in:\n[^\n]*\n[^\n]*\n" counts "${headers}")
  if(counts AND counts MATCHES "[ \t]0*[1-9a-fA-F][0-9a-fA-F]*\n")
    message(FATAL_ERROR "${FILE} exports functions")
  endif()
endif()
