#!/usr/bin/env bash
# The MSI under Wine as a user meets it: silent install, every file where the toolbar and the senders look, the Start-menu entry started, installs over older ones, silent uninstall.
#
# usage: installer-wine-test.sh START_MENU_ENTRY.exe PACKAGE FOLDER OLDER_FOLDER OLDEST_PACKAGE
#                               OLDER_PACKAGE AGAIN_PACKAGE DELIVERABLE DELIVERABLE_FOLDER VERSION
# PACKAGE is the x86_64 build's MSI of FOLDER (its program folder as the install rules lay it
# out), at VERSION; OLDEST_PACKAGE and OLDER_PACKAGE the same source at 0.1.0 and 0.2.0 over
# OLDER_FOLDER, a copy with every file marked; AGAIN_PACKAGE PACKAGE made once more (another
# product code, the same version and files); DELIVERABLE the i686 build's MSI of
# DELIVERABLE_FOLDER, installed and taken away too when it is there (never run: this kernel runs
# no 32-bit programs). Run as `./do test` runs the win64 tests: WINEPREFIX set, its server and
# wineboot done, DISPLAY an X server. Exits 77 (skipped) when Wine or the packages are not there.
set -uo pipefail
entry=$1
package=$2
folder=$3
olderFolder=$4
oldestPackage=$5
olderPackage=$6
againPackage=$7
deliverable=$8
deliverableFolder=$9
version=${10}
for needed in "$entry" "$package" "$folder/Kerfline.exe" "$olderFolder/Kerfline.exe" "$oldestPackage" \
  "$olderPackage" "$againPackage"; do
  [ -e "$needed" ] || { echo "skipped: $needed is not built"; exit 77; }
done
command -v wine >/dev/null && [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX/dosdevices" ] &&
  [ -n "${DISPLAY:-}" ] || { echo "skipped: no Wine prefix set up (WINEPREFIX, DISPLAY)"; exit 77; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kerfline-installer.XXXXXX")
failed=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    failed=$((failed + 1))
    printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
  fi
}
unixPath() { winepath -u "$1" 2>/dev/null; }
# msiexec's own switches, as a user's script would give them; its exit code is the result. Silent
# (/qn) unless told --double-click: the full UI (/qf) a double-click gets, which for a package
# without dialogs shows progress only and runs the package's UI sequence before the install.
msi() {
  local ui=/qn
  [ "$1" = --double-click ] && { ui=/qf; shift; }
  timeout 120 wine msiexec "$@" "$ui" </dev/null >/dev/null 2>&1
}

uninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# The programs list's Kerfline entries in one registry view (32 or 64): "{PRODUCT} VERSION" each.
entries() {
  wine reg query "$uninstallKey" /reg:"$1" /s 2>/dev/null | tr -d '\r' | awk '
    function flush() { if (name == "Kerfline") print code, version; name = ""; version = "" }
    /^HKEY/ { flush(); code = $0; sub(/.*\\/, "", code); next }
    $1 == "DisplayName" { name = $3 }
    $1 == "DisplayVersion" { version = $3 }
    END { flush() }'
}
folderKey() { wine reg query 'HKLM\Software\Kerfline' /reg:"$1" >/dev/null 2>&1 && echo present || echo absent; }

# Whatever a failed run left installed is taken away, so that the next run starts clean.
uninstallAll() {
  local view code
  for view in 32 64; do
    entries "$view" | while read -r code _; do msi /x "$code"; done
  done
}
trap 'uninstallAll; rm -rf "$scratch"' EXIT
uninstallAll

# Every file the toolbar and the senders look for in the program folder, and nothing else: the
# installed folder must be the program folder byte for byte.
expectedNames=$'Bladesend.exe\nGlossa.dll\nHelp/Product Help.html\nHelp/add nodes.html\nKerfline-Multi.exe\nKerfline.exe'
checkFolder() {  # checkFolder WHAT INSTALLED_FOLDER PROGRAM_FOLDER
  check "$1: files" "$expectedNames" "$(cd "$2" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
  check "$1: bytes of the program folder" "" "$(diff -r "$3" "$2" 2>&1)"
}
shortcut() { timeout 60 wine "$entry" Kerfline.lnk "$@" 2>/dev/null | tr -d '\r'; }
checkGone() {  # checkGone WHAT UNIX_FOLDER VIEW
  check "$1: program folder left" "" "$( [ -e "$2" ] && find "$2")"
  check "$1: Start-menu entry left" "shortcut: none" "$(shortcut | head -n 1)"
  check "$1: programs list entries left" "" "$(entries "$3")"
  check "$1: remembered folder left" absent "$(folderKey "$3")"
}

# The deliverable, with no options: Program Files (the 32-bit one on 64-bit Windows), the entry
# in the 32-bit view of the programs list, and all of it gone again.
if [ -e "$deliverable" ] && [ -e "$deliverableFolder/Kerfline.exe" ]; then
  winFolder='C:\Program Files (x86)\Kerfline'
  msi /i "$(winepath -w "$deliverable" 2>/dev/null)"
  check "i686 package: install exit code" 0 "$?"
  checkFolder "i686 package" "$(unixPath "$winFolder")" "$deliverableFolder"
  check "i686 package: Start-menu target" "target: $winFolder\\Kerfline.exe" "$(shortcut | grep '^target:')"
  read -r code installed <<<"$(entries 32)"
  check "i686 package: programs list entry" "$version" "${installed:-none}"
  msi /x "${code:-none}"
  check "i686 package: uninstall exit code" 0 "$?"
  checkGone "i686 package uninstalled" "$(unixPath "$winFolder")" 32
else
  echo "note: $deliverable is not built; only the x86_64 package is checked"
fi

# The x86_64 package: first the oldest version into a folder of the user's choice, then a later
# one into another folder given on the command line: it goes there, and the oldest is gone.
msi /i "$(winepath -w "$oldestPackage" 2>/dev/null)" 'INSTALLDIR=C:\Kerfline Old'
check "oldest package: install exit code" 0 "$?"
checkFolder "oldest package" "$(unixPath 'C:\Kerfline Old')" "$olderFolder"
winFolder='C:\Kerfline Tools'
installed=$(unixPath "$winFolder")
msi /i "$(winepath -w "$olderPackage" 2>/dev/null)" "INSTALLDIR=$winFolder"
check "older package: install exit code" 0 "$?"
checkFolder "older package" "$installed" "$olderFolder"
check "older package: the oldest one's folder left" "" "$(find "$(unixPath 'C:\Kerfline Old')" 2>/dev/null)"
check "older package: programs list entry" 0.2.0 "$(entries 64 | cut -d' ' -f2 | paste -sd ' ')"
# Started from its Start-menu entry: the toolbar finds its folder there (it deletes one of the
# files other programs leave beside it when it closes) and makes its work folder under the temp
# path.
mkdir -p "$scratch/temp"
temp=$(winepath -w "$scratch/temp" 2>/dev/null)
echo left by another program >"$installed/dbposxy.txt"
started=$(shortcut "$temp")
check "older package: started from the Start menu" "target: $winFolder\\Kerfline.exe|closed, exit 0" \
  "$(grep -E '^(target|closed)' <<<"$started" | paste -sd '|')"
check "older package: the toolbar's clean-up beside it" absent "$([ -e "$installed/dbposxy.txt" ] && echo present || echo absent)"
work=$scratch/temp/Kerfline-CUT-8.4.2
check "older package: work folder made" yes "$([ -d "$work" ] && echo yes)"

# This version over it as a double-click installs it (the UI sequence resolves the folder
# first), no folder given: into the same folder, every file replaced.
msi --double-click /i "$(winepath -w "$package" 2>/dev/null)"
check "install over the older: exit code" 0 "$?"
checkFolder "install over the older" "$installed" "$folder"
check "install over the older: programs list entry" "$version" "$(entries 64 | cut -d' ' -f2 | paste -sd ' ')"
started=$(shortcut "$temp")
check "install over the older: started from the Start menu" "target: $winFolder\\Kerfline.exe|closed, exit 0" \
  "$(grep -E '^(target|closed)' <<<"$started" | paste -sd '|')"
# The same version from another package replaces it too: one entry, the new package's.
read -r code _ <<<"$(entries 64)"
msi /i "$(winepath -w "$againPackage" 2>/dev/null)"
check "this version packaged again: exit code" 0 "$?"
read -r againCode installedVersion more <<<"$(entries 64 | paste -sd ' ')"
check "this version packaged again: programs list entry" "$version, replaced" \
  "$installedVersion${more:+ and more: $more}, $([ "$againCode" != "$code" ] && echo replaced)"
checkFolder "this version packaged again" "$installed" "$folder"
# The older one over this one is refused and changes nothing.
msi /i "$(winepath -w "$olderPackage" 2>/dev/null)"
check "older over this version: refused" refused "$([ $? -ne 0 ] && echo refused)"
checkFolder "older over this version" "$installed" "$folder"

# Silent uninstall of the programs list's entry: nothing of it left, and a job with its settings
# in the work folder (the user's, not the package's) untouched.
mkdir -p "$work"
printf 'DB0,0,400,400;\r\nIN;PU0,0;PD400,0;\r\n' >"$work/Bladesend1.tmp"
printf '[ADVANCE]\r\nLENGTH=10\r\n[SENDER]\r\nPORT=file:C:\\cut.plt\r\n' >>"$work/Config.ini"
cp -p "$work/Bladesend1.tmp" "$work/Config.ini" "$scratch/"
read -r code _ <<<"$(entries 64)"
msi /x "${code:-none}"
check "uninstall exit code" 0 "$?"
checkGone "uninstalled" "$installed" 64
for file in Bladesend1.tmp Config.ini; do
  check "work folder's $file after uninstall" "" "$(cmp "$scratch/$file" "$work/$file" 2>&1)"
done

[ "$failed" -eq 0 ] && echo "the installer lays, replaces and takes away the program folder under Wine"
[ "$failed" -eq 0 ]
