#!/usr/bin/env bash
# Kerfline-Multi.exe under Wine sending to a serial COM port that is a pty: the native fake cutter
# on the pty's master, pausing the sender once with XOFF; the bytes must be what `kerfline send`
# sends for the same work folder on Linux.
#
# usage: serial-wine-test.sh DRIVER.exe SENDER_FOLDER NATIVE_BIN SOURCE_DIR
# DRIVER.exe is send-window-driver, SENDER_FOLDER holds Kerfline-Multi.exe and Glossa.dll (the
# win64 build's bin), NATIVE_BIN the native build's bin (kerfline, fake-cutter). Run as `./do test`
# runs the win64 tests: WINEPREFIX set, its server and wineboot done, DISPLAY an X server.
# Exits 77 (skipped) when Wine or the native programs are not there.
set -uo pipefail
driver=$1
senders=$2
native=$3
source=$4
for needed in "$native/kerfline" "$native/fake-cutter" "$senders/Kerfline-Multi.exe" \
  "$senders/Glossa.dll" "$driver"; do
  [ -e "$needed" ] || { echo "skipped: $needed is not built"; exit 77; }
done
command -v wine >/dev/null && [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX/dosdevices" ] &&
  [ -n "${DISPLAY:-}" ] || { echo "skipped: no Wine prefix set up (WINEPREFIX, DISPLAY)"; exit 77; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kerfline-serial.XXXXXX")
cutterPid=
link=
trap '[ -n "$cutterPid" ] && kill "$cutterPid" 2>/dev/null; [ -n "$link" ] && rm -f "$link"; rm -rf "$scratch"' EXIT
failed=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    failed=$((failed + 1))
    printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
  fi
}

# The example's contour job, three strips, with the port a user of a serial cutter saves.
cp "$source/examples/sticker-sheet.json" "$scratch/sheet.json"
"$native/kerfline" contour --document "$scratch/sheet.json" --work-folder "$scratch/job" >/dev/null 2>&1 ||
  { echo "FAIL: the example's contour job could not be made"; exit 1; }
# A COM port no device of the prefix has.
for n in $(seq 10 60); do
  [ -e "$WINEPREFIX/dosdevices/com$n" ] || [ -L "$WINEPREFIX/dosdevices/com$n" ] || break
done
printf '[SENDER]\r\nPORT=serial:COM%s\r\nFLOW=xonxoff\r\nBAUD=9600\r\n' "$n" >>"$scratch/job/Config.ini"

# What kerfline send sends for the same folder and settings, to a file.
cp -r "$scratch/job" "$scratch/linux-job"
"$native/kerfline" send "$scratch/linux-job" --port "file:$scratch/expected.plt" --yes \
  </dev/null >/dev/null 2>"$scratch/send-err" || { echo "FAIL: kerfline send: $(cat "$scratch/send-err")"; exit 1; }

# The cutter on a pty, and the prefix's COM port linked to it (after wineboot, as it must be).
"$native/fake-cutter" pty --out "$scratch/received.plt" --xoff-after 1000 --hold-ms 300 --wait-s 120 \
  >"$scratch/cutter" 2>&1 &
cutterPid=$!
for _ in $(seq 200); do [ -s "$scratch/cutter" ] && break; sleep 0.05; done
pty=$(head -n 1 "$scratch/cutter")
pty=${pty#serial:}
[ -c "$pty" ] || { echo "FAIL: the fake cutter gave no pty: $(cat "$scratch/cutter")"; exit 1; }
link=$WINEPREFIX/dosdevices/com$n
ln -s "$pty" "$link"

mkdir "$scratch/programs"
cp "$senders/Kerfline-Multi.exe" "$senders/Glossa.dll" "$scratch/programs/"
KERFLINE_WORK_FOLDER=$(winepath -w "$scratch/job" 2>/dev/null) timeout 180 wine "$driver" \
  "$(winepath -w "$scratch/programs/Kerfline-Multi.exe" 2>/dev/null)" >"$scratch/driver" 2>&1
check "driver (COM$n -> $pty): $(tr -d '\r' <"$scratch/driver" | tr '\n' ' ')" 0 "$?"
wait "$cutterPid"
check "fake cutter: $(cat "$scratch/cutter")" 0 "$?"
cutterPid=
check "questions answered" "questions answered: 3" "$(tr -d '\r' <"$scratch/driver" | grep '^questions')"
check "XOFF sent" 1 "$(grep -c 'paused it once with XOFF' "$scratch/cutter")"
check "bytes received" "$(sha256sum <"$scratch/expected.plt")" "$(sha256sum <"$scratch/received.plt")"
check "job files left" "" "$(cd "$scratch/job" && ls MS.plt f*.plt 2>/dev/null | tr '\n' ' ')"
[ "$failed" -eq 0 ] && echo "the serial send under Wine gives kerfline send's bytes"
[ "$failed" -eq 0 ]
