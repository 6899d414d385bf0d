#!/usr/bin/env bash
# kerfline from the outside, every command alike: usage errors, files it cannot read or write
# named with the system's reason, the exit codes, memory running out.
#
# usage: command-line-test.sh KERFLINE EXAMPLE.json [SANITIZED]
# SANITIZED ON leaves out the cases under ulimit -v, which AddressSanitizer cannot start under.
set -uo pipefail
kerfline=$(realpath "$1")
example=$(realpath "$2")
sanitized=${3:-OFF}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kerfline-tool.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0

# The fixtures, in the folder every case runs in.
run=$scratch/run
mkdir -p "$run/folder" "$run/empty" "$run/out" "$run/settings-folder/Config.ini" \
  "$run/strip-folder/f2.plt"
cd "$run" || exit 1
printf 'PU0,0;PD300,3000;' >job.plt
# One stroke up and down the whole mark line: each of three strips gets some 12 KB.
awk 'BEGIN { printf "PU0,0;"; for (i = 0; i < 3000; i++) printf "PD%d,%d;", i, (i * 37) % 3000 }' \
  >strips.plt
cp "$example" sheet.json
split=(--segments 3 --mark-top-mm 75 --mark-bottom-mm 0)

# run LIMIT ARGS...: kerfline under `ulimit LIMIT` ("-" for none); $status, $scratch/out, err.
run() {
  local limit=$1
  shift
  (
    # shellcheck disable=SC2086
    [ "$limit" == - ] || ulimit $limit
    exec timeout 60 "$kerfline" "$@"
  ) >"$scratch/out" 2>"$scratch/err"
  status=$?
}

fail() {  # fail NAME WHAT EXPECTED ACTUAL
  failed=$((failed + 1))
  printf 'FAIL %s: %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3" "$4"
}

# usage NAME LIMIT LINE ARGS...: wrong arguments. Exit 2, LINE and then the command's usage on
# standard error, nothing on standard output, no strip file written.
usage() {
  local name=$1 limit=$2 line=$3
  shift 3
  run "$limit" "$@"
  local before=$failed
  [ "$status" == 2 ] || fail "$name" "exit code" 2 "$status"
  local first
  first=$(head -n 1 "$scratch/err")
  [ "$first" == "$line" ] || fail "$name" "first line" "$line" "$first"
  [ "$(sed -n 3p "$scratch/err" | cut -c 1-16)" == "usage: kerfline " ] ||
    fail "$name" "usage after a blank line" "usage: kerfline ..." "$(sed -n 2,3p "$scratch/err")"
  [ ! -s "$scratch/out" ] || fail "$name" "standard output" "" "$(cat "$scratch/out")"
  [ -z "$(ls f*.plt 2>/dev/null)" ] || fail "$name" "no strip written" "" "$(ls f*.plt)"
  rm -f f*.plt
  [ $failed -eq "$before" ] && passed=$((passed + 1))
}

# fails NAME LIMIT STDERR ARGS...: a failure. Exit 1 and STDERR, the whole of standard error.
fails() {
  local name=$1 limit=$2 stderr=$3
  shift 3
  run "$limit" "$@"
  local before=$failed
  [ "$status" == 1 ] || fail "$name" "exit code" 1 "$status"
  local actual
  actual=$(cat "$scratch/err")
  [ "$actual" == "$stderr" ] || fail "$name" "standard error" "$stderr" "$actual"
  [ $failed -eq "$before" ] && passed=$((passed + 1))
}

# An empty path is no path, for every option and argument that takes one.
usage "split, empty --out" - "kerfline split: --out: takes a path, not an empty text" \
  split job.plt "${split[@]}" --out ""
usage "split, empty input" - "kerfline split: IN.plt: takes a path, not an empty text" \
  split "" "${split[@]}"
usage "cut, empty --document" - "kerfline cut: --document: takes a path, not an empty text" \
  cut --document ""
usage "cut, empty --work-folder" - "kerfline cut: --work-folder: takes a path, not an empty text" \
  cut --document sheet.json --work-folder ""
usage "contour, empty --program-folder" - \
  "kerfline contour: --program-folder: takes a path, not an empty text" \
  contour --document sheet.json --program-folder ""
usage "contour, empty --save-document" - \
  "kerfline contour: --save-document: takes a path, not an empty text" \
  contour --document sheet.json --save-document ""
usage "cut, empty --host-log" - "kerfline cut: --host-log: takes a path, not an empty text" \
  cut --document sheet.json --host-log ""
usage "preview, empty path" - "kerfline preview: PATH: takes a path, not an empty text" \
  preview job.plt "" --out picture.svg
usage "preview, empty --out" - "kerfline preview: --out: takes a path, not an empty text" \
  preview job.plt --out ""
usage "inspect, empty path" - "kerfline inspect: FILE.plt: takes a path, not an empty text" \
  inspect ""

# The strip count of the command line has a bound; the plan message of a count far beyond it
# would run into the file size limit.
usage "split, 10001 strips" - \
  "kerfline split: --segments: takes a whole number from 1 to 10000, not 10001" \
  split job.plt --segments 10001 --mark-top-mm 75 --mark-bottom-mm 0
usage "split, 2^31 - 1 strips" "-f 1024" \
  "kerfline split: --segments: takes a whole number from 1 to 10000, not 2147483647" \
  split job.plt --segments 2147483647 --mark-top-mm 0 --mark-bottom-mm 0

# One parser for every command: an unknown option is named, an option given twice is refused,
# an option is never taken for the value of the one before it.
named="names a file of that name"
usage "split, unknown short option" - \
  "kerfline split: The following arguments were not expected: -s 3" \
  split job.plt -s 3 "${split[@]}"
usage "split, --segments twice" - "kerfline split: --segments is given more than once" \
  split job.plt "${split[@]}" --segments 2
usage "cut, --document twice" - "kerfline cut: --document is given more than once" \
  cut --document sheet.json --document other.json
usage "preview, --out twice" - "kerfline preview: --out is given more than once" \
  preview job.plt --out a.svg --out b.svg
usage "split, option as --out" - \
  "kerfline split: --out: takes a path, not the option --segments (./--segments $named)" \
  split job.plt --mark-top-mm 75 --mark-bottom-mm 0 --out --segments 3
usage "cut, option as --work-folder" - \
  "kerfline cut: --work-folder: takes a path, not the option --trace (./--trace $named)" \
  cut --document sheet.json --work-folder --trace
usage "preview, option as --out" - \
  "kerfline preview: --out: takes a path, not the option --moves (./--moves $named)" \
  preview job.plt --out --moves
usage "unknown command" - "kerfline: unknown command 'frobnicate'" frobnicate job.plt

# Every command's --help: its usage on standard output, exit 0.
for command in cut contour split preview inspect; do
  run - "$command" --help
  if [ "$status" == 0 ] && [ ! -s "$scratch/err" ] &&
    [[ "$(head -n 1 "$scratch/out")" == "usage: kerfline "*"$command"* ]]; then
    passed=$((passed + 1))
  else
    fail "$command --help" "exit code, usage" "0, usage: kerfline $command" \
      "$status, $(head -n 1 "$scratch/out")$(cat "$scratch/err")"
  fi
done

# A file that cannot be read: the file and the system's reason.
fails "split, missing input" - \
  "kerfline split: cannot read missing.plt: No such file or directory" \
  split missing.plt "${split[@]}"
fails "split, a folder as input" - "kerfline split: cannot read folder: Is a directory" \
  split folder "${split[@]}"
fails "inspect, a folder" - "kerfline inspect: folder: Is a directory" inspect folder
fails "cut, a folder as document" - "kerfline cut: folder: cannot be read: Is a directory" \
  cut --document folder
if [ "$(id -u)" -ne 0 ]; then
  printf 'PU0,0;' >locked.plt
  chmod 000 locked.plt
  fails "split, unreadable input" - "kerfline split: cannot read locked.plt: Permission denied" \
    split locked.plt "${split[@]}"
  rm -f locked.plt
fi

# A file that cannot be written in full: the toolbar's messages as they are, each such file named
# after them with the system's reason, exit 1.
fails "split, strips beyond the file size limit" "-f 4" \
  "$(for strip in 1:PrintFirstPart 2:Command1_Click 3:PrintSecondPart; do
    file=out/f${strip%%:*}.plt
    echo "Error 57 (Device I/O error: write to $file failed) in procedure ${strip#*:} of Form" \
      "frmMain"
    echo "kerfline split: cannot write $file: File too large"
  done)" \
  split strips.plt "${split[@]}" --out out
fails "split, missing output folder" - \
  "kerfline split: cannot write no-folder/f1.plt: No such file or directory" \
  split job.plt "${split[@]}" --out no-folder
fails "cut, settings file that is a folder" - \
  "$(printf '%s\n' "Lack output plugin,please install the full plugin!" \
    "kerfline cut: cannot write settings-folder/Config.ini: Is a directory")" \
  cut --document sheet.json --work-folder settings-folder --program-folder empty
fails "contour, strip file that is a folder" - \
  "kerfline contour: cannot write strip-folder/f2.plt: Is a directory" \
  contour --document sheet.json --work-folder strip-folder --program-folder empty
fails "cut, document saved into a missing folder" - \
  "$(printf '%s\n' "Lack output plugin,please install the full plugin!" \
    "kerfline cut: cannot write no-folder/after.json: No such file or directory")" \
  cut --document sheet.json --work-folder work --program-folder empty \
  --save-document no-folder/after.json
fails "preview beyond the file size limit" "-f 1" \
  "kerfline preview: cannot write picture.svg: File too large" \
  preview strips.plt --out picture.svg

# Memory running out: a message and exit 1, never an abort.
if [ "$sanitized" != ON ]; then
  # Six million points: 24 MB of text, and more than that once read, beyond a 32 MB address
  # space. The job commands run out reading it as their document.
  { printf 'PU0,0;PD'; yes '1,1,2,2' | head -n 3000000 | tr '\n' ','; printf '1,1;'; } >big.plt
  limit="-v 32768"
  # The splitter streams a drawing and holds only what waits for its pair: six million second
  # coordinates without a first (PU1;) wait to the end of the file.
  yes 'PU1;' | head -n 6000000 | tr -d '\n' >ahead.plt
  fails "split out of memory" "$limit" "kerfline split: out of memory" split ahead.plt "${split[@]}"
  rm -f ahead.plt
  fails "inspect out of memory" "$limit" "kerfline inspect: out of memory" inspect big.plt
  fails "preview out of memory" "$limit" "kerfline preview: out of memory" \
    preview big.plt --out picture.svg
  fails "cut out of memory" "$limit" "kerfline cut: out of memory" cut --document big.plt
  fails "contour out of memory" "$limit" "kerfline contour: out of memory" \
    contour --document big.plt
  rm -f big.plt
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
