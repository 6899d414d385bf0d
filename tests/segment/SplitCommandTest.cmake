# kerfline split from the outside: exit codes, usage, messages on standard error, strip files.
# ctest runs it with -DKERFLINE=<the kerfline program> -DWORK=<a scratch folder>.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/out")
file(WRITE "${WORK}/job.plt" "PU0,0;PD300,3000;")

function(split expected)
  execute_process(COMMAND "${KERFLINE}" split ${ARGN} WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code STREQUAL "${expected}")
    message(FATAL_ERROR "split ${ARGN}: exit ${code}, expected ${expected}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_match text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: '${text}' does not match '${pattern}'")
  endif()
endfunction()

function(expect_file name hex)
  file(READ "${name}" bytes HEX)
  if(NOT bytes STREQUAL "${hex}")
    message(FATAL_ERROR "${name}: ${bytes}, expected ${hex}")
  endif()
endfunction()

function(hex_of text result)
  string(HEX "${text}" hex)
  set(${result} "${hex}" PARENT_SCOPE)
endfunction()

# Usage and wrong arguments.
split(0 --help)
expect_match("${out}" "^usage: kerfline split IN.plt --segments N" "--help")
split(2)
expect_match("${err}" "IN.plt is required.*usage:" "no arguments")
split(2 job.plt --segments 0 --mark-top-mm 75 --mark-bottom-mm 0)
expect_match("${err}" "--segments: takes a whole number from 1 to 10000, not 0" "zero segments")
split(2 job.plt --segments 3 --mark-top-mm 7x --mark-bottom-mm 0)
expect_match("${err}" "--mark-top-mm: takes a number, not 7x" "bad millimetres")
split(2 job.plt --segments 3 --mark-top-mm 75)
expect_match("${err}" "--mark-bottom-mm is required" "missing option")
split(2 job.plt --segments 3 --mark-top-mm 75 --mark-bottom-mm 0 --colour red)
expect_match("${err}" "not expected: --colour red" "unknown option")
split(2 job.plt other.plt --segments 3 --mark-top-mm 75 --mark-bottom-mm 0)
split(2 job.plt --segments)

# An input that cannot be read, and a folder that takes no file.
split(1 missing.plt --segments 3 --mark-top-mm 75 --mark-bottom-mm 0)
expect_match("${err}" "^kerfline split: cannot read missing.plt" "missing input")
split(1 job.plt --segments 3 --mark-top-mm 75 --mark-bottom-mm 0 --out no-such-folder)
expect_match("${err}" "^kerfline split: " "output folder")

# A job: the strips in --out, byte for byte.
split(0 job.plt --segments 3 --mark-top-mm 75 --mark-bottom-mm 0 --out out)
if(NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected messages: ${err}")
endif()
hex_of("PU0,0;PD0,0;PD100,1000;PU100,1000;" f1)
hex_of("PU100,1000;PD100,1000;PD200,2000;PU200,2000;PD200,2000;PD200,2000;" f2a)
hex_of("PU200,2000;" f2b)
hex_of("PU200,2000;PD200,2000;PD300,3000;" f3)
expect_file("${WORK}/out/f1.plt" "${f1}")
expect_file("${WORK}/out/f2.plt" "${f2a}0d0a0d0a${f2b}0d0a0d0a")
expect_file("${WORK}/out/f3.plt" "${f3}")

# The same job with the values written otherwise: decimal digits with a leading zero (not octal),
# a negative zero (a value, not an option), the option's value after "=".
file(MAKE_DIRECTORY "${WORK}/out2")
split(0 job.plt --segments 03 --mark-top-mm=75.000 --mark-bottom-mm -0 --out out2)
expect_file("${WORK}/out2/f1.plt" "${f1}")
expect_file("${WORK}/out2/f2.plt" "${f2a}0d0a0d0a${f2b}0d0a0d0a")
expect_file("${WORK}/out2/f3.plt" "${f3}")

# Messages, one line each, and the current folder by default; the splitter ran: exit 0.
file(WRITE "${WORK}/odd.plt" "PD10,10;PU0,0;")
split(0 odd.plt --segments 2 --mark-top-mm 75 --mark-bottom-mm 0)
expect_match("${err}" "^PLT[^\n]*\nPLT[^\n]*\n$" "odd stroke count")
expect_file("${WORK}/f1.plt" "")
split(0 job.plt --segments 2 --mark-top-mm 0.025 --mark-bottom-mm 0)
string(REGEX MATCHALL "\n" lines "${err}")
list(LENGTH lines count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected the plan message twice: ${err}")
endif()
