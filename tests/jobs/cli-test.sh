#!/usr/bin/env bash
# kerfline cut / contour from the outside: arguments, exit codes, trace, messages, stand-in starts.
set -uo pipefail
kerfline=$1
# The stand-in senders, which record their start, live in a folder of their own beside kerfline.
bin=$(cd "$(dirname "$kerfline")" && pwd -P)/standin
example=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kerfline-cli.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0

check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
  fi
}

run() {  # run NAME ARGS...: stdout, stderr and the exit code in $scratch/NAME.*
  local name=$1; shift
  "$kerfline" "$@" >"$scratch/$name.out" 2>"$scratch/$name.err"
  echo $? >"$scratch/$name.rc"
}

# Wrong arguments: usage, exit 2.
run noargs cut
check "no --document exits 2" 2 "$(cat "$scratch/noargs.rc")"
check "usage on stderr" "kerfline cut: --document is required" "$(head -n 1 "$scratch/noargs.err")"
run unknown contour --document x.json --colour red
check "unknown argument exits 2" 2 "$(cat "$scratch/unknown.rc")"
run novalue contour --document
check "a missing value exits 2" 2 "$(cat "$scratch/novalue.rc")"

# A document that cannot be loaded: a clear error naming it, exit 1.
run missing cut --document "$scratch/none.json"
check "missing document exits 1" 1 "$(cat "$scratch/missing.rc")"
check "missing document named" "kerfline cut: $scratch/none.json: cannot be read: No such file or directory" \
  "$(cat "$scratch/missing.err")"
printf '{"format": "kerfline-document/1", "pages": [{"layers": [{"name": "L", "shapes": [{"id": "a", "rect": [0, 0, 1, 1]}]}]}], "selection": ["b"]}' \
  >"$scratch/broken.json"
run broken contour --document "$scratch/broken.json"
check "broken document exits 1" 1 "$(cat "$scratch/broken.rc")"
check "broken document named" "kerfline contour: $scratch/broken.json: selection[0]: no shape has the id \"b\"" \
  "$(cat "$scratch/broken.err")"

# The example's contour cut with the stand-ins as the program folder: three strips, the multi-segment
# sender started with its full path, which finds the work folder of the command line.
mkdir -p "$scratch/sheet"
cp "$example" "$scratch/sheet/sheet.json"
run contour contour --document "$scratch/sheet/sheet.json" --work-folder "$scratch/work/" --trace \
  --program-folder "$bin" \
  --host-log "$scratch/host.log" --save-document "$scratch/after.json"
check "contour exits 0" 0 "$(cat "$scratch/contour.rc")"
check "contour trace" "$(printf 'busy\nstart %s\nready' "$bin/Kerfline-Multi.exe")" "$(cat "$scratch/contour.out")"
check "contour shows nothing" "" "$(cat "$scratch/contour.err")"
check "job header of MS.plt" "DB0,0,7120,2680;" "$(head -n 1 "$scratch/work/MS.plt" | tr -d '\r')"
check "last strip's mark lines" "TB7200,2000,7600,4800;|SB0;" \
  "$(tail -c 64 "$scratch/work/f3.plt" | tr -d '\r' | grep -ao 'TB[-0-9,]*;' | tail -n 1)|$(tail -n 1 "$scratch/work/f3.plt" | tr -d '\r')"
check "host log starts with the mark layer off" "setIncluded MarkLayer false" "$(head -n 1 "$scratch/host.log")"
check "host log ends with TraceLayer off" "setIncluded TraceLayer false" "$(tail -n 1 "$scratch/host.log")"
check "saved document keeps the final flags" 1 "$(grep -c '"included": false' "$scratch/after.json")"
for _ in $(seq 50); do [ -s "$scratch/work/starts.log" ] && break; sleep 0.1; done
check "the stand-in found the strips" \
  "Kerfline-Multi.exe MS.plt=$(stat -c %s "$scratch/work/MS.plt") f1.plt=$(stat -c %s "$scratch/work/f1.plt") f2.plt=$(stat -c %s "$scratch/work/f2.plt") f3.plt=$(stat -c %s "$scratch/work/f3.plt")" \
  "$(cat "$scratch/work/starts.log")"

# A program folder named from the current folder: the start still names the program in full.
(cd "$(dirname "$bin")" && "$kerfline" cut --document "$scratch/sheet/sheet.json" \
  --work-folder "$scratch/work4" --program-folder "$(basename "$bin")/" --trace) \
  >"$scratch/relative.out" 2>"$scratch/relative.err"
check "relative program folder started in full" "$(printf 'busy\nstart %s\nready' "$bin/Bladesend.exe")" \
  "$(cat "$scratch/relative.out")"

# No sender in the program folder: the cut shows message 21, ends silently, back to ready.
mkdir -p "$scratch/empty"
run cut cut --document "$scratch/sheet/sheet.json" --work-folder "$scratch/work2" --program-folder "$scratch/empty" --trace
check "cut exits 0" 0 "$(cat "$scratch/cut.rc")"
check "cut trace" "$(printf 'busy\nmessage Lack output plugin,please install the full plugin!\nready')" "$(cat "$scratch/cut.out")"
check "cut message on stderr" "Lack output plugin,please install the full plugin!" "$(cat "$scratch/cut.err")"
check "job file holds the header alone" "DB0,0,7120,2680;" "$(tr -d '\r\n' <"$scratch/work2/Bladesend1.tmp")"

# The host not running: the one message of the command, then ready.
sed 's/"faults": \[\]/"faults": ["application"]/' "$scratch/sheet/sheet.json" >"$scratch/sheet/gone.json"
run gone contour --document "$scratch/sheet/gone.json" --work-folder "$scratch/work3" --trace
check "host gone exits 0" 0 "$(cat "$scratch/gone.rc")"
check "host gone trace" "$(printf 'message Unable to detect the effective current document,please close the redundant document or restart the computer.\nready')" \
  "$(cat "$scratch/gone.out")"

# A work folder others may write into is refused before anything is written in it; a folder the
# command creates is the user's alone.
mkdir -p "$scratch/shared"
chmod 0777 "$scratch/shared"
run shared cut --document "$scratch/sheet/sheet.json" --work-folder "$scratch/shared"
check "shared work folder exits 1" 1 "$(cat "$scratch/shared.rc")"
check "shared work folder named" \
  "kerfline cut: the work folder $scratch/shared can be written by other users" "$(cat "$scratch/shared.err")"
check "nothing written in the shared folder" "" "$(ls -A "$scratch/shared")"
check "created work folder is the user's alone" 700 "$(stat -c %a "$scratch/work2")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
