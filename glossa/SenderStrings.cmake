# Turns SenderStrings.tsv into Glossa's STRINGTABLE and the sender's C++ table, at configure time.

# kerfline_sender_strings(TSV OUT_DIR): writes OUT_DIR/SenderStrings.rc (included by Glossa.rc)
# and OUT_DIR/SenderStringsData.cpp (the portable sender's copy), each only when its bytes change.
function(kerfline_sender_strings tsv outDir)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${tsv}")
  file(READ "${tsv}" content ENCODING UTF-8)
  if(content MATCHES "[;\\\\]")
    message(FATAL_ERROR "${tsv}: a ';' or a backslash would break the generated tables")
  endif()
  string(REGEX MATCHALL "[^\n]+" rows "${content}")
  set(rcRows "")
  set(cppRows "")
  foreach(row IN LISTS rows)
    if(row MATCHES "^#")
      continue()
    endif()
    if(NOT row MATCHES "^(10[1-9])\t([^\t]+)$")
      message(FATAL_ERROR "${tsv}: not number<TAB>text: ${row}")
    endif()
    set(number "${CMAKE_MATCH_1}")
    set(text "${CMAKE_MATCH_2}")
    # A quote is doubled in a resource script and escaped in C++.
    string(REPLACE "\"" "\"\"" rcText "${text}")
    string(REPLACE "\"" "\\\"" cppText "${text}")
    string(APPEND rcRows "    ${number} \"${rcText}\"\n")
    string(APPEND cppRows "    {${number}, \"${cppText}\"},\n")
  endforeach()
  file(RELATIVE_PATH source "${PROJECT_SOURCE_DIR}" "${tsv}")
  set(rc "// Generated from ${source}: the sender's messages.
STRINGTABLE
BEGIN
${rcRows}END
")
  set(cpp "// Generated from ${source}: the sender's messages as UTF-8 text.
#include \"glossa/SenderStrings.h\"

namespace kerfline {

const SenderString kSenderStrings[] = {
${cppRows}};
const size_t kSenderStringCount = sizeof kSenderStrings / sizeof kSenderStrings[0];

}  // namespace kerfline
")
  file(CONFIGURE OUTPUT "${outDir}/SenderStrings.rc" CONTENT "${rc}" @ONLY)
  file(CONFIGURE OUTPUT "${outDir}/SenderStringsData.cpp" CONTENT "${cpp}" @ONLY)
endfunction()
