#!/usr/bin/env bash
# kerfline preview --sent on the bundled example's strips: the cut, the seams and, with the
# knife offset saved in the work folder's settings, the holder path over it.
#
# usage: sent-preview-test.sh KERFLINE SOURCE_DIR
set -uo pipefail
kerfline=$(realpath "$1")
source=$(realpath "$2")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kerfline-sent-preview.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failed=0

check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    failed=1
    printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
  fi
}

# The example's contour job: three strips and MS.plt, as tools/demo makes it.
cp "$source/examples/sticker-sheet.json" "$scratch/sheet.json"
"$kerfline" contour --document "$scratch/sheet.json" --work-folder "$scratch/job" >/dev/null 2>&1 ||
  { echo "FAIL: the example's contour job could not be made"; exit 1; }

preview() {  # preview NAME: the picture of what is sent, $status and $scratch/NAME.svg
  timeout 60 "$kerfline" preview "$scratch/job" --sent --out "$scratch/$1.svg" >"$scratch/out" 2>&1
  status=$?
}

preview plain
check "no knife offset: status" 0 "$status"
check "no knife offset: one group per strip" "f1 f2 f3" \
  "$(grep -o '<g id="[^"]*" class="sent"' "$scratch/plain.svg" | cut -d'"' -f2 | tr '\n' ' ' | sed 's/ $//')"
check "no knife offset: no holder path" 0 "$(grep -c 'class="holder"' "$scratch/plain.svg")"
check "seams between the strips" "2800 4800" \
  "$(grep -o 'class="boundary" data-y="[0-9]*"' "$scratch/plain.svg" | cut -d'"' -f4 | tr '\n' ' ' | sed 's/ $//')"

# The settings kerfline send --save-settings would leave: a 0.25 mm drag knife, turned.
printf '[SENDER]\r\nKNIFEOFFSET=0.25\r\nTURNKNIFE=1\r\nOVERCUT=0.5\r\n' >>"$scratch/job/Config.ini"
before=$(cd "$scratch/job" && sha256sum MS.plt f*.plt Config.ini)
preview knife
check "knife offset: status" 0 "$status"
check "knife offset: the summary" "wrote $scratch/knife.svg: 3 parts, 2 seams, the holder path for a knife offset of 0.25 mm" \
  "$(cat "$scratch/out")"
check "knife offset: the holder path of each strip, in magenta" \
  '<g id="holder-path" data-knife-offset="10" stroke="#ff00ff" fill="#ff00ff"> f1.plt f2.plt f3.plt' \
  "$(grep -o '<g id="holder-path"[^>]*>' "$scratch/knife.svg") $(grep -o 'class="holder" data-file="[^"]*"' "$scratch/knife.svg" | cut -d'"' -f4 | tr '\n' ' ' | sed 's/ $//')"
check "knife offset: drawn after the strips' cut" 1 \
  "$(awk '/id="f3"/ { strips = 1 } /id="holder-path"/ { print strips + 0 }' "$scratch/knife.svg")"
check "the job is only read" "$before" "$(cd "$scratch/job" && sha256sum MS.plt f*.plt Config.ini)"

[ "$failed" -eq 0 ] && echo "passed"
[ "$failed" -eq 0 ]
