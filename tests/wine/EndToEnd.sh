#!/bin/bash
# End to end under Wine, on the real system through the Win32 backend:
#   EndToEnd.sh BIN PRODUCT WORK
# BIN holds setup.exe, uninstall.exe, read_link.exe, hold_open.exe and
# winsys_conformance_win32.exe of the Windows build,
# PRODUCT the example product (Setup.inf and its files), WORK a scratch folder (emptied).
#
# In a fresh Wine prefix of its own, with Wine's desktop on an X display (Xvfb):
#  1. setup.exe --unattended installs the example product as on Windows NT 4: its registry is
#     read back with `wine reg query`, its shortcuts with read_link.exe;
#  2. a second setup meets a file in use and schedules its replacement, which `wineboot -r`
#     carries out;
#  3. uninstall.exe leaves the prefix's files and registry as they were before setup;
#  4. the same on Windows NT 3.51 rules (Wine told to report that version): the items go to
#     Program Manager over DDE, and uninstall takes them out again;
#  5. the conformance suite's Program Manager case, which needs the desktop (make test-win32
#     runs the rest of the suite without a display).
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 BIN PRODUCT WORK" >&2
    exit 2
fi
BIN=$(cd "$1" && pwd)
PRODUCT=$(cd "$2" && pwd)
WORK=$3

# Wine's desktop answers Program Manager only with a display.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

rm -rf "$WORK"
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
export WINEPREFIX=$WORK/prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
C=$WINEPREFIX/drive_c
FAILED=0
# Windows shown by Program Manager's ShowGroup stay open: the prefix's wineserver goes at the end
# with everything it runs.
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

fail() {
    echo "FAILED: $*" >&2
    FAILED=1
}
step() { echo "== $*"; }

# `wine reg query` of one value ("" when it is not there).
reg_value() {
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n 's/^.*  REG_[A-Z_]*  *//p'
}

# The prefix as uninstall must leave it: the files of drive C (without the Windows folder's
# own working files and the temporary folders), the system folder, the registry keys setup
# writes to, and the version Wine is told to report.
snapshot() {
    {
        (cd "$C" && find . \( -path ./windows -o -path './users/*/Temp' -o -path './users/*/AppData/Local' \) -prune \
            -o -printf '%y %p %s\n' | sort)
        (cd "$C/windows" && find system32 -maxdepth 1 -printf '%y %p %s\n' | sort)
        for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
            'HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs' \
            'HKLM\System\CurrentControlSet\Control\Session Manager'; do
            wine reg query "$key" /s 2>&1 | tr -d '\r'
        done
        echo "reported version: $(reg_value 'HKCU\Software\Wine' Version)"
    } >"$1"
}

# compare_with_before NAME [FOLDER...]: the prefix as it was before setup, but for the FOLDERs
# (paths under drive C), which must be there and empty.
compare_with_before() {
    local name=$1 folder
    shift
    snapshot "$WORK/after-$name.txt"
    for folder in "$@"; do
        if [ -d "$C/$folder" ] && [ -z "$(ls -A "$C/$folder")" ]; then
            grep -vxF "d ./$folder 4096" "$WORK/after-$name.txt" >"$WORK/after-$name.kept" || true
            mv "$WORK/after-$name.kept" "$WORK/after-$name.txt"
        else
            fail "$name: $folder should stay, empty"
        fi
    done
    if ! diff -u "$WORK/before.txt" "$WORK/after-$name.txt" >"$WORK/diff-$name.txt"; then
        fail "$name: the prefix is not as it was before setup:"
        cat "$WORK/diff-$name.txt" >&2
    fi
}

step "a fresh prefix"
wineboot -i >/dev/null 2>&1
# Every Windows NT has the key of the shared-file counters; a fresh Wine prefix does not.
wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs' /f >/dev/null
snapshot "$WORK/before.txt"
cp -r "$PRODUCT" "$WORK/product"
cd "$WORK/product"

uninstall() {
    printf 'y\n\n\n' | wine "$BIN/uninstall.exe" "$1" >"$WORK/uninstall.out" 2>&1 ||
        fail "uninstall $1: exit status $? ($(tr -d '\r' <"$WORK/uninstall.out"))"
}

step "1. setup.exe --unattended (Windows NT 4 rules)"
if ! wine "$BIN/setup.exe" --unattended >"$WORK/setup1.out" 2>&1; then
    fail "setup: exit status $? ($(tr -d '\r' <"$WORK/setup1.out"))"
fi
DEST='C:\Program Files\Folio Demo'
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Folio Demo'
[ "$(reg_value "$UNINSTALL_KEY" DisplayName)" = "Folio Demo" ] || fail "DisplayName"
[ "$(reg_value "$UNINSTALL_KEY" UninstallString)" = "$DEST\\Uninstall.exe \"$DEST\\.UnInst.inf\"" ] ||
    fail "UninstallString: $(reg_value "$UNINSTALL_KEY" UninstallString)"
SHARED='HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs'
[ "$(reg_value "$SHARED" "$DEST\\shared\\DEMOSHR.DLL")" = "0x1" ] ||
    fail "the shared file's counter: $(wine reg query "$SHARED" | tr -d '\r')"
for file in "Program Files/Folio Demo/bin/Demo.exe" "Program Files/Folio Demo/README.TXT" \
    "Program Files/Folio Demo/docs/GUIDE.TXT" "Program Files/Folio Demo/shared/DEMOSHR.DLL" \
    "windows/system32/DEMOSYS.DLL"; do
    [ -f "$C/$file" ] || fail "not installed: $file"
done

COMMON='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Folio Demo'
USER='C:\users\'"$(whoami)"'\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Folio Demo'
check_link() {  # LINK TARGET DESCRIPTION FOLDER
    local want got
    want=$(printf 'target: %s\ndescription: %s\nworking folder: %s' "$2" "$3" "$4")
    got=$(wine "$BIN/read_link.exe" "$1" 2>&1 | tr -d '\r') || true
    [ "$got" = "$want" ] || fail "shortcut $1: got \"$got\", want \"$want\""
}
check_link "$COMMON\\Folio Demo.lnk" "$DEST\\bin\\Demo.exe" "Folio Demo" "$DEST\\bin"
check_link "$USER\\Read Me.lnk" "$DEST\\README.TXT" "Folio Demo" "$DEST"
check_link "$USER\\Guide.lnk" "$DEST\\docs\\GUIDE.TXT" "Folio Demo" "$DEST\\docs"

step "2. a file in use is replaced at the restart"
README="$C/Program Files/Folio Demo/README.TXT"
touch -d 2000-01-01 "$README"  # older than the product's: setup replaces it
wine attrib +s "$DEST\\README.TXT" >/dev/null
(wine "$BIN/hold_open.exe" "$DEST\\README.TXT" "Z:$WORK/held" "Z:$WORK/release" || true) &
for _ in $(seq 100); do [ -f "$WORK/held" ] && break; sleep 0.2; done
[ -f "$WORK/held" ] || fail "the file could not be held open"
wine "$BIN/setup.exe" --unattended >"$WORK/setup2.out" 2>&1 || fail "second setup: exit status $?"
grep -q "You must now reboot the machine." "$WORK/setup2.out" ||
    fail "no restart asked for: $(tr -d '\r' <"$WORK/setup2.out")"
touch "$WORK/release"
wait
PENDING=$(reg_value 'HKLM\System\CurrentControlSet\Control\Session Manager' PendingFileRenameOperations)
case "$PENDING" in
*'!\??\'"$DEST"'\README.TXT'*) ;;
*) fail "no replacement recorded: $PENDING" ;;
esac
[ "$(date -r "$README" +%Y)" = 2000 ] || fail "replaced before the restart"
wineboot -r >/dev/null 2>&1
[ "$(date -r "$README" +%Y)" != 2000 ] || fail "not replaced by the restart"
[ -z "$(reg_value 'HKLM\System\CurrentControlSet\Control\Session Manager' PendingFileRenameOperations)" ] ||
    fail "the replacement is still pending after the restart"
# The replacement moved the product's README.TXT: put it back for the next setup.
cp "$PRODUCT/README.TXT" "$WORK/product/README.TXT"

step "3. uninstall.exe leaves the prefix as it was"
uninstall "$DEST\\.UnInst.inf"
# The uninstaller leaves the destination folder, as the original did (it may be running from it).
compare_with_before nt4 "Program Files/Folio Demo"

step "4. Windows NT 3.51 rules: Program Manager over DDE"
wine reg add 'HKCU\Software\Wine' /v Version /d nt351 /f >/dev/null
if ! wine "$BIN/setup.exe" --unattended >"$WORK/setup3.out" 2>&1; then
    fail "setup (NT 3.51): exit status $? ($(tr -d '\r' <"$WORK/setup3.out"))"
fi
# Wine's Program Manager keeps a group as a folder of the Start menu, an item as a shortcut.
GROUP="$C/users/$(whoami)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Folio Demo"
for item in "Folio Demo.lnk" "Read Me.lnk" "Guide.lnk"; do
    [ -f "$GROUP/$item" ] || fail "no Program Manager item $item (group: $(ls "$GROUP" 2>&1))"
done
uninstall 'C:\Folio Demo\.UnInst.inf'
wine reg delete 'HKCU\Software\Wine' /v Version /f >/dev/null
# Wine's Program Manager does not answer a request for a group's items, so the uninstaller
# cannot see that the emptied group is empty and keeps it, as it keeps any group it cannot see
# empty; Program Manager on Windows answers and the group goes.
compare_with_before nt351 "Folio Demo" "Program Files/Folio Demo" \
    "users/$(whoami)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Folio Demo"

step "5. the conformance suite's Program Manager case, with Wine's desktop answering"
if ! wine "$BIN/winsys_conformance_win32.exe" --gtest_filter='*ProgramManager*' \
    >"$WORK/conformance.out" 2>&1 || grep -q "SKIPPED \]" "$WORK/conformance.out"; then
    fail "the Program Manager conformance case: $(tr -d '\r' <"$WORK/conformance.out")"
fi

if [ "$FAILED" -ne 0 ]; then
    echo "end to end under Wine: FAILED (files in $WORK)" >&2
    exit 1
fi
echo "end to end under Wine: passed"
