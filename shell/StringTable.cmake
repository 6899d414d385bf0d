# Turns Messages.tsv into the Windows string-table script and its UTF-8 twin, at configure time.

# kerfline_string_table(TSV OUT_DIR RC_VAR CPP_VAR): writes OUT_DIR/StringTable.rc and
# OUT_DIR/StringTableData.cpp (each only when its bytes change) and returns their paths.
function(kerfline_string_table tsv outDir rcVar cppVar)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${tsv}")
  file(READ "${tsv}" content ENCODING UTF-8)
  if(content MATCHES ";")
    message(FATAL_ERROR "${tsv}: a ';' would split the table's rows; none may appear")
  endif()
  string(REGEX MATCHALL "[^\n]+" rows "${content}")

  set(rcRows "")
  set(cppRows "")
  foreach(language 1 2)
    foreach(row IN LISTS rows)
      if(row MATCHES "^#")
        continue()
      endif()
      if(NOT row MATCHES "^([0-9][0-9])\t([^\t]*)\t([^\t]*)$")
        message(FATAL_ERROR "${tsv}: not code<TAB>Chinese<TAB>English: ${row}")
      endif()
      set(code "${CMAKE_MATCH_1}")
      if(language EQUAL 1)
        set(text "${CMAKE_MATCH_2}")
      else()
        set(text "${CMAKE_MATCH_3}")
      endif()
      # The texts go into C and resource string literals as they stand: "\r\n" is the one
      # escape both read the same way, and nothing else may need quoting.
      string(REPLACE "\\r\\n" "" bare "${text}")
      if(bare MATCHES "[\"\\\\]")
        message(FATAL_ERROR "${tsv}: code ${code} holds a quote or a backslash other than \\r\\n")
      endif()
      string(APPEND rcRows "  ${language}${code} \"${text}\"\n")
      string(APPEND cppRows "    {${language}${code}, \"${text}\"},\n")
    endforeach()
  endforeach()

  file(RELATIVE_PATH source "${PROJECT_SOURCE_DIR}" "${tsv}")
  set(rc "// Generated from ${source}: the program's string table, Chinese (PRC).
#pragma code_page(65001)
#include <winresrc.h>

LANGUAGE LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED
STRINGTABLE
BEGIN
${rcRows}END
")
  set(cpp "// Generated from ${source}: the program's string table as UTF-8 text.
#include \"platform/posix/StringResources.h\"

namespace kerfline::posix {

const StringResource kStringTable[] = {
${cppRows}};
const size_t kStringTableSize = sizeof kStringTable / sizeof kStringTable[0];

}  // namespace kerfline::posix
")
  file(CONFIGURE OUTPUT "${outDir}/StringTable.rc" CONTENT "${rc}" @ONLY)
  file(CONFIGURE OUTPUT "${outDir}/StringTableData.cpp" CONTENT "${cpp}" @ONLY)
  set(${rcVar} "${outDir}/StringTable.rc" PARENT_SCOPE)
  set(${cppVar} "${outDir}/StringTableData.cpp" PARENT_SCOPE)
endfunction()
