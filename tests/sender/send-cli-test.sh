#!/usr/bin/env bash
# kerfline send from the outside: the bundled example to a file (pinned bytes), to the fake
# cutter over TCP and over a pty with XON/XOFF, and every way a send ends.
#
# usage: send-cli-test.sh KERFLINE FAKE_CUTTER SOURCE_DIR
# After an intended change in what is sent: UPDATE=1 send-cli-test.sh ... rewrites the pinned file.
set -uo pipefail
kerfline=$(realpath "$1")
fakeCutter=$(realpath "$2")
source=$(realpath "$3")
pinned=$source/tests/sender/expected/sticker-sheet-sent.plt
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kerfline-send.XXXXXX")
cutterPid=
trap '[ -n "$cutterPid" ] && kill "$cutterPid" 2>/dev/null; rm -rf "$scratch"' EXIT
passed=0
failed=0

check() {  # check NAME WHAT EXPECTED ACTUAL
  if [ "$3" == "$4" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s: %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3" "$4"
  fi
}

# The example's contour job: three strips and MS.plt in $scratch/job.
cp "$source/examples/sticker-sheet.json" "$scratch/sheet.json"
"$kerfline" contour --document "$scratch/sheet.json" --work-folder "$scratch/job" >/dev/null 2>&1 ||
  { echo "FAIL: the example's contour job could not be made"; exit 1; }

fresh() {  # fresh NAME: a copy of the job's work folder
  rm -rf "$scratch/$1"
  cp -r "$scratch/job" "$scratch/$1"
  echo "$scratch/$1"
}

# send ARGS...: kerfline send, no input; $status, $scratch/out, $scratch/err.
send() {
  timeout 60 "$kerfline" send "$@" </dev/null >"$scratch/out" 2>"$scratch/err"
  status=$?
}

options=(--knife-offset-mm 0.25 --turn-knife --overcut-mm 0.5 --advance --yes)

# To a file: the pinned bytes; the strips and MS.plt are gone, the settings stay.
work=$(fresh file)
send "$work" --port "file:$scratch/sent.plt" "${options[@]}"
check "file" "exit status" 0 "$status"
if [ "${UPDATE:-0}" == 1 ]; then cp "$scratch/sent.plt" "$pinned"; fi
check "file" "bytes sent" "$(sha256sum <"$pinned")" "$(sha256sum <"$scratch/sent.plt")"
# jobs WORKFOLDER: the job files left in it.
jobs() { (cd "$1" && ls MS.plt f*.plt Bladesend1.tmp 2>/dev/null | tr '\n' ' ' | sed 's/ $//'); }
check "file" "job files left" "" "$(jobs "$work")"
check "file" "settings left" 1 "$(ls "$work"/Config.ini | wc -l)"
check "file" "questions asked" 3 "$(grep -c 'Mark detection finished ? (strip . of 3) \[y/N\] yes' "$scratch/err")"
check "file" "plain progress lines end at 100%" "(100%)" "$(grep '^sent ' "$scratch/err" | tail -n 1 | grep -o '(100%)')"

# cutter KIND ARGS...: the fake cutter in the background; its port in $port.
cutter() {
  rm -f "$scratch/port"
  "$fakeCutter" "$@" >"$scratch/port" 2>&1 &
  cutterPid=$!
  for _ in $(seq 200); do [ -s "$scratch/port" ] && break; sleep 0.05; done
  port=$(head -n 1 "$scratch/port")
}
endCutter() {
  wait "$cutterPid"
  cutterStatus=$?
  cutterPid=
}

for line in "tcp" "pty --xoff-after 1000 --hold-ms 200"; do
  name=${line%% *}
  # shellcheck disable=SC2086
  cutter $line --out "$scratch/received-$name.plt" --wait-s 60
  work=$(fresh "$name")
  flow=(); [ "$name" == pty ] && flow=(--flow xonxoff --baud 115200)
  send "$work" --port "$port" "${flow[@]}" "${options[@]}"
  check "$name" "exit status" 0 "$status"
  endCutter
  check "$name" "fake cutter" 0 "$cutterStatus"
  check "$name" "bytes received" "$(sha256sum <"$pinned")" "$(sha256sum <"$scratch/received-$name.plt")"
done
check "pty" "XOFF sent" 1 "$(grep -c 'paused it once with XOFF' "$scratch/port")"

# Speed and force: each strip starts with them, all else as pinned.
work=$(fresh speed)
send "$work" --port "file:$scratch/speed.plt" "${options[@]}" --speed-cm-s 30 --force-grams 100
check "speed" "exit status" 0 "$status"
check "speed" "each strip sets the cutter" 3 "$(grep -o 'VS30;FS100;' "$scratch/speed.plt" | wc -l)"
check "speed" "the rest as pinned" "$(sha256sum <"$pinned")" "$(sed 's/VS30;FS100;//g' "$scratch/speed.plt" | sha256sum)"

# Saved settings are the next send's defaults; other sections stay.
work=$(fresh saved)
send "$work" --port "file:$scratch/saved-1.plt" "${options[@]}" --save-settings --keep
check "save" "message 107" "Save Successful !" "$(head -n 1 "$scratch/err")"
check "save" "other sections kept" 1 "$(grep -c '^NUM=3' "$work/Config.ini")"
send "$work" --yes
check "save" "second send from the saved settings" "$(sha256sum <"$pinned")" \
  "$(sha256sum <"$scratch/saved-1.plt")"
check "save" "second send status" 0 "$status"

# Profiles: saved under a name, listed, taken under the command line's own options.
work=$(fresh profiles)
"$kerfline" profiles "$work" >"$scratch/out" 2>"$scratch/err"
check "profiles" "none yet" "0 kerfline profiles: no profiles in $work/Config.ini" "$? $(cat "$scratch/err")"
send "$work" --port "file:$scratch/profile-1.plt" "${options[@]}" --save-profile "Roland GX-24" --keep
check "profiles" "saved" "kerfline send: saved as the profile Roland GX-24" "$(head -n 1 "$scratch/err")"
"$kerfline" profiles "$work" >"$scratch/out" 2>"$scratch/err"
check "profiles" "listed" "0 Roland GX-24|  PORT=file:$scratch/profile-1.plt|  KNIFEOFFSET=0.25" \
  "$? $(grep -E '^(Roland|  PORT|  KNIFEOFFSET)' "$scratch/out" | paste -sd '|')"
rm "$scratch/profile-1.plt"
send "$work" --profile "roland gx-24" --yes --keep
check "profiles" "sent with it" "0 $(sha256sum <"$pinned")" "$status $(sha256sum <"$scratch/profile-1.plt")"
send "$work" --profile "Roland GX-24" --port "file:$scratch/profile-2.plt" --no-advance --yes --keep
check "profiles" "the command line over it" 0 "$status"
check "profiles" "no advance" 1 "$([ "$(sha256sum <"$scratch/profile-2.plt")" != "$(sha256sum <"$pinned")" ] && echo 1)"
# The profile's section is the only one with a SPEED yet.
sed -i 's/^SPEED=0\r$/SPEED=300\r/' "$work/Config.ini"
"$kerfline" profiles "$work" >"$scratch/out" 2>"$scratch/err"
check "profiles" "a value that cannot be used" "1 kerfline profiles: $work/Config.ini [SENDER.Roland GX-24] SPEED=300: takes a number from 0 to 80" \
  "$? $(cat "$scratch/err")"
send "$work" --profile Graphtec --yes
check "profiles" "a missing one" "2 kerfline send: --profile: no profile \"Graphtec\" in $work/Config.ini; its profiles: Roland GX-24" \
  "$status $(head -n 1 "$scratch/err")"
send "$work" --profile "a.b" --yes
check "profiles" "a name no section can have" 2 "$status"
send "$scratch/job/f1.plt" --port "file:$scratch/x.plt" --profile "Roland GX-24"
check "profiles" "job files have none" "2 kerfline send: --profile needs a work folder" "$status $(head -n 1 "$scratch/err")"

# A strip refused: nothing more is sent, nothing unsent is deleted.
work=$(fresh refused)
printf 'y\nn\n' | timeout 60 "$kerfline" send "$work" --port "file:$scratch/refused.plt" \
  >"$scratch/out" 2>"$scratch/err"
check "refused" "exit status" 1 "$?"
check "refused" "job files left" "MS.plt f2.plt f3.plt" "$(jobs "$work")"
check "refused" "message" "kerfline send: strip 2 refused; it and the strips after it were not sent and stay" \
  "$(tail -n 1 "$scratch/err")"

# The refused job goes on where it stopped: strip 2 of 3 is asked first, then all is gone.
send "$work" --port "file:$scratch/resumed.plt" --yes
check "resumed" "exit status" 0 "$status"
check "resumed" "first question" "Mark detection finished ? (strip 2 of 3) [y/N] yes" "$(grep -m 1 'Mark detection' "$scratch/err")"
check "resumed" "job files left" "" "$(jobs "$work")"

# Stopped while the question waits (SIGTERM, as Ctrl-C): cancelled, nothing sent or deleted.
work=$(fresh stopped)
mkfifo "$scratch/answers"
exec 7<>"$scratch/answers"
# --foreground: timeout passes the signal on once, to kerfline alone (a second one ends it at once).
timeout --foreground 60 "$kerfline" send "$work" --port "file:$scratch/stopped.plt" <"$scratch/answers" \
  >"$scratch/out" 2>"$scratch/err" &
sender=$!
for _ in $(seq 400); do grep -q 'strip 1 of 3' "$scratch/err" && break; sleep 0.05; done
kill -TERM "$sender"
wait "$sender"
check "stopped" "exit status" 1 "$?"
exec 7>&-
check "stopped" "message" "kerfline send: cancelled; the command under way was closed and the pen lifted" \
  "$(tail -n 1 "$scratch/err")"
check "stopped" "job files left" "$(jobs "$scratch/job")" "$(jobs "$work")"
check "stopped" "nothing sent" "" "$(cat "$scratch/stopped.plt")"

# Signals over TCP, where the line's own threads start before the question: each one cancels,
# none kills the program (SIGHUP as SIGTERM). Nothing is deleted, the cutter sees an orderly end.
for signal in TERM HUP; do
  cutter tcp --out "$scratch/received-$signal.plt" --wait-s 60
  work=$(fresh "signal-$signal")
  rm -f "$scratch/answers-$signal" && mkfifo "$scratch/answers-$signal"
  exec 8<>"$scratch/answers-$signal"
  timeout --foreground 60 "$kerfline" send "$work" --port "$port" <"$scratch/answers-$signal" \
    >"$scratch/out" 2>"$scratch/err" &
  sender=$!
  for _ in $(seq 400); do grep -q 'strip 1 of 3' "$scratch/err" && break; sleep 0.05; done
  kill "-$signal" "$sender"
  wait "$sender"
  check "SIG$signal over tcp" "exit status" 1 "$?"
  exec 8>&-
  check "SIG$signal over tcp" "message" \
    "kerfline send: cancelled; the command under way was closed and the pen lifted" "$(tail -n 1 "$scratch/err")"
  check "SIG$signal over tcp" "job files left" "$(jobs "$scratch/job")" "$(jobs "$work")"
  endCutter
  check "SIG$signal over tcp" "fake cutter" 0 "$cutterStatus"
done

# A cutter that accepts the job and never reads it: the end is never confirmed, nothing is deleted.
cutter tcp --never-read --out "$scratch/never.plt" --wait-s 60
work=$(fresh never-read)
send "$work" --port "$port" --yes --stall-timeout-ms 500
check "never read" "exit status" 1 "$status"
check "never read" "job files left" "$(jobs "$scratch/job")" "$(jobs "$work")"
check "never read" "says the cutter did not close" 1 "$(grep -c 'did not close its end' "$scratch/err")"
kill "$cutterPid" 2>/dev/null; wait "$cutterPid" 2>/dev/null; cutterPid=

# The work folder must be the user's own: others who can write it could point PORT anywhere.
work=$(fresh open-folder)
chmod 0777 "$work"
send "$work" --port "file:$scratch/x.plt" --yes
check "open folder" "exit status" 1 "$status"
check "open folder" "message names it" 1 "$(grep -c "^kerfline send: the work folder $work can be written by other users" "$scratch/err")"
check "open folder" "nothing sent, nothing deleted" "$(jobs "$scratch/job")" "$(jobs "$work")"

# A file port that is one of the job's own files would overwrite it.
work=$(fresh own-file)
send "$work" --port "file:$work/f2.plt" --yes
check "own file as port" "exit status" 1 "$status"
check "own file as port" "strip kept as it was" "$(sha256sum <"$scratch/job/f2.plt")" "$(sha256sum <"$work/f2.plt")"

# Saved settings that cannot be used name their key and fail (1), whatever was asked.
work=$(fresh bad-settings)
printf '[SENDER]\r\nPORT=usb:1\r\n' >>"$work/Config.ini"
send "$work" --yes
check "saved port" "exit status" 1 "$status"
check "saved port" "names the key" 1 "$(grep -c '\[SENDER\] PORT=usb:1: takes' "$scratch/err")"
send "$work" --yes --port "file:$scratch/x.plt" --keep
check "saved port replaced" "exit status" 0 "$status"
work=$(fresh saved-turn)
printf '[SENDER]\r\nTURNKNIFE=1\r\n' >>"$work/Config.ini"
send "$work" --yes --port "file:$scratch/x.plt"
check "saved turn knife" "exit status" 1 "$status"
check "saved turn knife" "names the key" 1 "$(grep -c 'TURNKNIFE=1 needs a knife offset' "$scratch/err")"
# The cut order and passes go with a strip job, each strip ordered on its own, and are saved.
work=$(fresh order)
send "$work" --yes --port "file:$scratch/x.plt" --cut-order --passes 2 --save-settings
check "cut order" "exit status" 0 "$status"
check "cut order" "saved" 2 "$(grep -c -e '^CUTORDER=1' -e '^PASSES=2' "$work/Config.ini")"
work=$(fresh saved-copies)
printf '[SENDER]\r\nCOPIES=2\r\n' >>"$work/Config.ini"
send "$work" --yes --port "file:$scratch/x.plt"
check "saved copies of a mark job" "exit status" 1 "$status"
check "saved copies of a mark job" "names the key" 1 "$(grep -c '\[SENDER\] COPIES=2: copies are for direct cuts only' "$scratch/err")"
check "saved copies of a mark job" "nothing deleted" "$(jobs "$scratch/job")" "$(jobs "$work")"

# A job cut short is no job: refused, kept.
work=$(fresh cut-short)
head -c -3 "$scratch/job/f3.plt" >"$work/f3.plt"
send "$work" --yes --port "file:$scratch/x.plt"
check "cut short" "exit status" 1 "$status"
check "cut short" "names the file" 1 "$(grep -c "f3.plt: the last command" "$scratch/err")"
check "cut short" "nothing deleted" "$(jobs "$scratch/job")" "$(jobs "$work")"

# Job files the cutter must never get: beyond its 32 bits, endless, or a FIFO nobody writes.
printf 'PU0,0;PD2147483649,5;' >"$scratch/far.plt"
send "$scratch/far.plt" --port "file:$scratch/far-sent.plt"
check "out of range" "exit status" 1 "$status"
check "out of range" "nothing sent" 0 "$([ -e "$scratch/far-sent.plt" ] && echo 1 || echo 0)"
timeout 20 "$kerfline" send /dev/zero --port "file:$scratch/zero.plt" </dev/null >"$scratch/out" 2>"$scratch/err"
check "/dev/zero" "exit status" 1 "$?"
check "/dev/zero" "names it" 1 "$(grep -c "/dev/zero is a character device, not a regular file" "$scratch/err")"
work=$(fresh fifo)
rm "$work/MS.plt" "$work"/f*.plt && mkfifo "$work/Bladesend1.tmp"
timeout 20 "$kerfline" send "$work" --port "file:$scratch/fifo.plt" </dev/null >"$scratch/out" 2>"$scratch/err"
check "fifo" "exit status" 1 "$?"
check "fifo" "names it" 1 "$(grep -c "Bladesend1.tmp is a FIFO" "$scratch/err")"

# What is missing, and a second sender.
send "$scratch/no-such-folder" --port "file:$scratch/x.plt"
check "no work folder" "status" 1 "$status"
check "no work folder" "message 105" 1 "$(grep -c '^kerfline send: Lack "Kerfline",you can solve this problem by restart it or reinstall it ! (no work folder' "$scratch/err")"
mkdir -p "$scratch/empty" && printf '[SYS]\r\nLANG=EN\r\n' >"$scratch/empty/Config.ini"
send "$scratch/empty" --port "file:$scratch/x.plt"
check "no job" "status" 1 "$status"
check "no job" "message 106" 1 "$(grep -c '^kerfline send: Lack PLT file to handle ,Please ensure Cut/Plot button has been clicked ! (neither' "$scratch/err")"
work=$(fresh second)
touch "$work/Bladesend.lock"
flock "$work/Bladesend.lock" timeout 60 "$kerfline" send "$work" --port "file:$scratch/x.plt" --yes \
  </dev/null >"$scratch/out" 2>"$scratch/err"
check "second sender" "status" 1 "$?"
check "second sender" "message 104" 1 "$(grep -c '^kerfline send: Another "Kerfline" has been lunched,restart your send job after closing it !' "$scratch/err")"
check "second sender" "nothing deleted" "$(jobs "$scratch/job")" "$(jobs "$work")"

# Ports that cannot open, and wrong arguments.
work=$(fresh ports)
send "$work" --port serial:/dev/kerfline-no-such-port --yes
check "bad port" "status" 1 "$status"
check "bad port" "message 103 with the reason" 1 "$(grep -c '^kerfline send: Unknown send Port ,Please Check Port settings! (serial:/dev/kerfline-no-such-port: open: No such file or directory)' "$scratch/err")"
send "$work" --yes
check "no port" "status" 1 "$status"
send "$work" --port usb:1
check "port text" "status" 2 "$status"
send "$work" --port "file:$scratch/x.plt" --turn-knife
check "turn knife alone" "status" 2 "$status"
send "$work" --port "file:$scratch/x.plt" --units-per-inch 0
check "units" "status" 2 "$status"
for wrong in "--speed-cm-s 81" "--speed-cm-s 2.5" "--force-grams 601" "--force-grams -1"; do
  # shellcheck disable=SC2086
  send "$work" --port "file:$scratch/x.plt" $wrong
  check "$wrong" "status" 2 "$status"
  check "$wrong" "names the option and its range" 1 \
    "$(grep -c "^kerfline send: ${wrong% *}: takes a whole number from 0 to [86]00*, not ${wrong#* }\$" "$scratch/err")"
done
send "$work" --port "file:$scratch/x.plt" --copies 2
check "copies of a mark job" "status" 2 "$status"
check "copies of a mark job" "names the option" 1 "$(grep -c '^kerfline send: copies are for direct cuts only; this job is cut at its registration marks (--copies N)$' "$scratch/err")"
send "$work" --port "file:$scratch/x.plt" --weed-box --yes
check "weeding strips" "status" 2 "$status"
check "weeding strips" "names the option" 1 "$(grep -c '(--weed-box)$' "$scratch/err")"
for wrong in "--passes 0" "--passes 1.5" "--copies 101" "--copy-axis z" "--weed-spacing-mm 0"; do
  # shellcheck disable=SC2086
  send "$work" --port "file:$scratch/x.plt" $wrong
  check "$wrong" "status" 2 "$status"
done
check "usage errors" "nothing sent, nothing deleted" "$(jobs "$scratch/job")" "$(jobs "$work")"

timeout 10 "$kerfline" ports >/dev/null 2>&1
check "ports" "status" 0 "$?"
timeout 60 "$kerfline" preview "$scratch/job" --sent --out "$scratch/sent.svg" >/dev/null 2>&1
check "preview --sent" "status" 0 "$?"
check "preview --sent" "sent paths drawn" 3 "$(grep -c 'class="sent"' "$scratch/sent.svg")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
