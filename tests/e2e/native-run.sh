#!/usr/bin/env bash
# The end-to-end cases through `kerfline cut|contour`: checks (--update: writes) expected/.
#
# usage: native-run.sh KERFLINE [--update] [CASE...]
# KERFLINE is the native kerfline program; the stand-in senders are taken from its folder's
# standin/.
# Each case's outcome is what the Windows test compares Kerfline.exe's run with:
#   work/                 the work folder's files (the stand-ins' preview pictures left out)
#   host.log              the host calls that changed the document, the work folder as <work>
#   document-after.json   the document as the command left it
#   messages.txt          the message boxes' texts, one a line
#   FiltMan.ini           the host's filter settings, where the command wrote them
set -uo pipefail
kerfline=$1
shift
bin=$(cd "$(dirname "$kerfline")" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
update=0
if [ "${1:-}" == "--update" ]; then
  update=1
  shift
fi
only=("$@")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kerfline-e2e.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failed=0
ran=0

run_case() {  # run_case NAME COMMAND DOCUMENT SENDERS...
  local name=$1 command=$2 document=$3
  shift 3
  local root=$scratch/$name
  local work=$root/work actual=$root/actual
  mkdir -p "$root/programs" "$root/host" "$work" "$actual/work"
  cp "$here/documents/$document" "$root/host/document.json"
  for sender in "$@"; do
    [ "$sender" == "-" ] || cp "$bin/standin/$sender" "$root/programs/"
  done

  # A double-clicked cut button cuts once.
  [ "$command" == "double-click" ] && command=cut
  "$kerfline" "$command" --document "$root/host/document.json" --work-folder "$work" \
    --program-folder "$root/programs" --host-log "$root/host/host.log" \
    --save-document "$root/host/document-after.json" --trace >"$root/trace" 2>"$actual/messages.txt"
  local status=$?
  if [ $status -ne 0 ]; then
    echo "FAIL $name: kerfline $command exited $status: $(cat "$actual/messages.txt")"
    failed=$((failed + 1))
    return
  fi
  # The senders run on their own: wait for every start to reach starts.log.
  local starts
  starts=$(grep -c '^start ' "$root/trace")
  for _ in $(seq 100); do
    [ "$(cat "$work/starts.log" 2>/dev/null | wc -l)" -ge "$starts" ] && break
    sleep 0.05
  done

  find "$work" -maxdepth 1 -type f ! -name '*-preview.svg' -exec cp {} "$actual/work/" \;
  sed "s|$work|<work>|g" "$root/host/host.log" >"$actual/host.log"
  cp "$root/host/document-after.json" "$actual/"
  local filters=$root/host/host-data/CorelDRAW12/_default/FiltMan.ini
  [ -f "$filters" ] && cp "$filters" "$actual/"

  local expected=$here/expected/$name
  if [ $update -eq 1 ]; then
    rm -rf "$expected"
    mkdir -p "$(dirname "$expected")"
    cp -r "$actual" "$expected"
    echo "wrote expected/$name"
  elif ! diff -r "$expected" "$actual" >"$root/diff"; then
    echo "FAIL $name: kerfline $command differs from expected/$name:"
    cat "$root/diff"
    failed=$((failed + 1))
  fi
}

while read -r name command document senders; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then continue; fi
  # shellcheck disable=SC2086
  run_case "$name" "$command" "$document" $senders
  ran=$((ran + 1))
done <"$here/cases.txt"

echo "$ran cases, $failed failed"
[ $ran -gt 0 ] && [ $failed -eq 0 ]
