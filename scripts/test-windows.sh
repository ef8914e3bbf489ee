#!/usr/bin/env bash
# The Windows build's tests, under Wine. Builds the package (build-windows.sh), installs it
# from the zip into a fresh Wine prefix as INSTALL.txt says, checks that the module needs only
# Windows' own DLLs, and runs the Windows test host on the installed bundle: identity and
# manifest, the demo loop against the Linux build's render, automation, saved state, a user
# preset saved and loaded through the editor and %APPDATA%, the CLAP's presets crawled in a
# process of their own and each loaded, and the editor opened, resized
# and closed twenty times while audio runs. Ends with the engine's speed on Linux and under
# Wine, measured in this run. Verified under Wine, not on a real Windows.
# test-windows.sh [--no-speed | --speed-only]: test.sh runs the tests beside its Linux stages
# and measures the speed once those are done, on a quiet machine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
mode="${1:-}"

work="$root/build-windows/wine-test"
# The tests' own Wine prefix (the build runs the framework's helper in one of its own).
use_test_prefix()
{
    export WINEPREFIX="$work/prefix"
    export WINEDEBUG=-all
    # No Mono or Gecko prompts, and a crash ends the program at once instead of waiting in the
    # debugger.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
}
wine_run() { "$root/scripts/wine-run.sh" "$@"; }

compare_speed()
{
    echo "== windows: speed of the same engine on Linux and under Wine (figures, not a test)"
    "$root/build/bench/kravell-speed" | tee "$work/speed-linux.txt"
    wine_run "$root/build-windows/bench/kravell-speed.exe" | tr -d '\r' | tee "$work/speed-windows.txt"
    awk '/everything active/ { ns[FILENAME] = $3 } END {
            linux = ns[ARGV[1]]; windows = ns[ARGV[2]];
            if (linux > 0 && windows > 0) printf "everything active: Linux %.2f ns/frame, Windows under Wine %.2f ns/frame, Windows/Linux %.2fx\n", linux, windows, windows / linux }' \
        "$work/speed-linux.txt" "$work/speed-windows.txt"
}
if [ "$mode" = --speed-only ]; then
    mkdir -p "$work"
    use_test_prefix
    on_exit 'wineserver -k 2>/dev/null || true'
    # Wine's own services start with its first program and would share the CPU with the
    # measurement: started first, and left to settle.
    wineboot > /dev/null 2>&1
    sleep 2
    compare_speed
    exit 0
fi

"$root/scripts/build-windows.sh"

# The Linux build, for the reference render and the speed comparison.
configure_and_build "$root/build" -DCMAKE_BUILD_TYPE=Release -- kravell-render kravell-speed > /dev/null

rm -rf "$work"
mkdir -p "$work"
use_test_prefix

on_exit 'wineserver -k 2>/dev/null || true'
ensure_display
echo "== windows: fresh Wine prefix"
wineboot --init > "$work/wineboot.log" 2>&1
wineserver -w

setup="$root/dist/Kravell-$kravell_version-windows-x64-setup.exe"
vst3_folder="$WINEPREFIX/drive_c/Program Files/Common Files/VST3"
bundle="$vst3_folder/Kravell.vst3"
clap="$WINEPREFIX/drive_c/Program Files/Common Files/CLAP/Kravell.clap"
install_folder="$WINEPREFIX/drive_c/Program Files/Dornel Audio/Kravell"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kravell'
fail() { echo "FAIL: $*"; exit 1; }
# The Uninstall entry as Windows' reg shows it, read with one Wine program into
# $work/uninstall-entry.txt (read field by field, a dozen Wine programs in a row under load
# once gave one field as nothing), and the value of one of its fields from there.
read_uninstall_entry()
{
    wine reg query "$uninstall_key" 2> /dev/null | tr -d '\r' > "$work/uninstall-entry.txt" || true
    grep -qxF 'HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kravell' "$work/uninstall-entry.txt" \
        || fail "reg shows no Uninstall entry: $(cat "$work/uninstall-entry.txt")"
}
uninstall_field() { awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub (/^  /, ""); print }' "$work/uninstall-entry.txt"; }

echo "== windows: silent install with the setup program (/S)"
wine "$setup" /S || fail "the silent install failed (exit code $?)"
wineserver -w
[ -f "$bundle/Contents/x86_64-win/Kravell.vst3" ] && [ -f "$bundle/Contents/Resources/moduleinfo.json" ] \
    || fail "no Kravell.vst3 bundle in Common Files\VST3"
cmp -s "$bundle/Contents/x86_64-win/Kravell.vst3" "$root/build-windows/Kravell_artefacts/Release/VST3/Kravell.vst3/Contents/x86_64-win/Kravell.vst3" \
    || fail "the installed module is not the one built"
cmp -s "$clap" "$root/build-windows/Kravell_artefacts/Release/CLAP/Kravell.clap" || fail "no Kravell.clap (the one built) in Common Files\CLAP"
for file in "Uninstall Kravell.exe" LICENSE.txt THIRD-PARTY-NOTICES.txt Kravell.ico; do
    [ -f "$install_folder/$file" ] || fail "no $file in Program Files\Dornel Audio\Kravell"
done
read_uninstall_entry
declare -A expected_fields=(
    [DisplayName]="Kravell" [Publisher]="Dornel Audio" [DisplayVersion]="$kravell_version"
    [DisplayIcon]='C:\Program Files\Dornel Audio\Kravell\Kravell.ico'
    [InstallLocation]='C:\Program Files\Dornel Audio\Kravell'
    [UninstallString]='"C:\Program Files\Dornel Audio\Kravell\Uninstall Kravell.exe"'
    [QuietUninstallString]='"C:\Program Files\Dornel Audio\Kravell\Uninstall Kravell.exe" /S'
    [NoModify]=0x1 [NoRepair]=0x1)
for field in "${!expected_fields[@]}"; do
    [ "$(uninstall_field "$field")" = "${expected_fields[$field]}" ] \
        || fail "Uninstall entry $field is '$(uninstall_field "$field")', not '${expected_fields[$field]}'"
done
size_kb=$(( $(uninstall_field EstimatedSize) ))
[ "$size_kb" -gt $(( $(du -sk "$bundle" | cut -f1) / 2 )) ] || fail "EstimatedSize $size_kb KB is not the installed size"
# The version details Explorer shows for the module, the setup program and the uninstaller.
for file in "$bundle/Contents/x86_64-win/Kravell.vst3" "$setup" "$install_folder/Uninstall Kravell.exe"; do
    details=$(strings -el "$file")
    for pair in "CompanyName:Dornel Audio" "ProductVersion:$kravell_version" "LegalCopyright:$kravell_copyright"; do
        grep -A1 -x "${pair%%:*}" <<< "$details" | tail -n 1 | grep -qxF "${pair#*:}" \
            || fail "$(basename "$file"): its version details have no ${pair%%:*} '${pair#*:}'"
    done
done
factory_presets="$WINEPREFIX/drive_c/ProgramData/VST3 Presets/Dornel Audio/Kravell"
[ "$(ls "$factory_presets"/*.vstpreset 2> /dev/null | wc -l)" -eq 8 ] \
    || fail "not the eight factory presets in ProgramData\VST3 Presets\Dornel Audio\Kravell: $(ls "$factory_presets" 2>&1)"
for preset in "$factory_presets"/*.vstpreset; do
    cmp -s "$preset" "$root/build/vst3-presets/$(basename "$preset")" || fail "$(basename "$preset") is not the one built"
done
snapshots="$bundle/Contents/Resources/Snapshots"
[ -f "$snapshots/ABCDEF019182FAEB446F726E4B726176_snapshot.png" ] && [ -f "$snapshots/ABCDEF019182FAEB446F726E4B726176_snapshot_2.0x.png" ] \
    || fail "no snapshots for hosts' plug-in browsers in the installed bundle: $(ls "$snapshots" 2>&1)"
echo "installed: Common Files\VST3\Kravell.vst3 (with its snapshots), Common Files\CLAP\Kravell.clap, the eight factory presets in ProgramData\VST3 Presets, Program Files\Dornel Audio\Kravell; Apps & features entry:"
sed -n 's/^    /    /p' "$work/uninstall-entry.txt"

echo "== windows: the CLAP left out (/NOCLAP), and added again"
wine "$install_folder/Uninstall Kravell.exe" /S || fail "the silent uninstall failed (exit code $?)"
wineserver -w
wine "$setup" /S /NOCLAP || fail "the silent install without the CLAP failed (exit code $?)"
wineserver -w
[ -f "$bundle/Contents/x86_64-win/Kravell.vst3" ] || fail "no VST3 after installing without the CLAP"
[ ! -e "$clap" ] || fail "the CLAP was installed though left out"
wine "$setup" /S || fail "installing with the CLAP again failed (exit code $?)"
wineserver -w
cmp -s "$clap" "$root/build-windows/Kravell_artefacts/Release/CLAP/Kravell.clap" || fail "no Kravell.clap after installing with it"
echo "left out with /NOCLAP (the VST3 alone installed), installed again by a plain install"

echo "== windows: the setup program over an installed Kravell"
echo stale > "$bundle/Contents/stale-file.txt"
wine "$setup" /S || fail "installing over an installed Kravell failed (exit code $?)"
wineserver -w
[ ! -e "$bundle/Contents/stale-file.txt" ] || fail "a stale file inside the bundle survived a new install"
[ -f "$bundle/Contents/x86_64-win/Kravell.vst3" ] || fail "no module after installing over an installed Kravell"
echo "replaced whole: the stale file planted inside the bundle is gone"

echo "== windows: the setup program while a DAW holds the plug-in open"
echo stale > "$bundle/Contents/stale-file.txt"
rm -f "$work/release-holder"
wine_run "$root/build-windows/tests/windows/KravellModuleHolder.exe" 'C:\Program Files\Common Files\VST3\Kravell.vst3\Contents\x86_64-win\Kravell.vst3' "$work/release-holder" > "$work/holder.log" 2>&1 &
holder=$!
for _ in $(seq 1 100); do grep -q loaded "$work/holder.log" 2>/dev/null && break; sleep 0.1; done
grep -q loaded "$work/holder.log" || fail "the stand-in host did not load the plug-in: $(cat "$work/holder.log")"
locked_status=0
wine "$setup" /S || locked_status=$?
touch "$work/release-holder"
wait "$holder" || true
wineserver -w
[ "$locked_status" -ne 0 ] || fail "the setup program reported success while the plug-in was held open"
[ -e "$bundle/Contents/stale-file.txt" ] && [ -f "$bundle/Contents/x86_64-win/Kravell.vst3" ] \
    || fail "the setup program changed a bundle it could not replace"
echo "refused with exit code $locked_status, the installed bundle untouched (interactively it asks to close the DAW and retry)"
wine "$setup" /S || fail "installing once the DAW let go failed (exit code $?)"
wineserver -w
[ ! -e "$bundle/Contents/stale-file.txt" ] || fail "the install after the DAW let go left the old bundle"
module="$vst3_folder/Kravell.vst3/Contents/x86_64-win/Kravell.vst3"

echo "== windows: the module's imports and exports"
# Windows' own DLLs only: no C++ runtime, threads, zlib, libpng or libjpeg DLLs to ship.
declare -A system_dlls=()
for dll in advapi32 comctl32 comdlg32 d2d1 d3d11 dbghelp dcomp dwmapi dwrite dxgi gdi32 imm32 \
           kernel32 msvcrt ole32 oleaut32 sapi shell32 shlwapi user32 version windowscodecs \
           wininet winmm ws2_32; do
    system_dlls[$dll.dll]=1
done
for binary in "$module" "$clap"; do
    imports=$(x86_64-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ { print tolower($3) }')
    [ -n "$imports" ] || { echo "FAIL: no imports read from $binary"; exit 1; }
    unexpected=""
    for dll in $imports; do
        [ -n "${system_dlls[$dll]:-}" ] || unexpected+=" $dll"
    done
    if [ -n "$unexpected" ]; then
        echo "FAIL: $(basename "$binary") imports DLLs that Windows does not have:$unexpected"
        exit 1
    fi
    echo "$(basename "$binary") imports ($(wc -w <<< "$imports") DLLs, all Windows' own): $(tr '\n' ' ' <<< "$imports")"
done
clap_exports=$(x86_64-w64-mingw32-objdump -p "$clap" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
grep -qw clap_entry <<< "$clap_exports" || { echo "FAIL: Kravell.clap does not export clap_entry"; exit 1; }
exports=$(x86_64-w64-mingw32-objdump -p "$module" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
for symbol in GetPluginFactory InitDll ExitDll; do
    grep -qw "$symbol" <<< "$exports" || { echo "FAIL: the module does not export $symbol"; exit 1; }
done

echo "== windows: the Linux build's render of the demo loop"
settings=(mode=Tight focus=High attack=8 sustain=-6 sensitivity=75 punch=60 clip=40 mix=80 output=-5)
set_options=()
for setting in "${settings[@]}"; do set_options+=(--set "$setting"); done
"$root/build/tools/kravell-render" --make-demo "$work/demo-loop.wav" > /dev/null
"$root/build/tools/kravell-render" "${set_options[@]}" "$work/demo-loop.wav" "$work/demo-loop-linux.wav" > /dev/null

echo "== windows: the test host under Wine (the display-scale tests run below, on a screen they fit)"
# The Windows test host on the installed bundle: run_host_tests [gtest arguments...]
run_host_tests()
{
    KRAVELL_VST3="C:/Program Files/Common Files/VST3/Kravell.vst3" \
    KRAVELL_CLAP="C:/Program Files/Common Files/CLAP/Kravell.clap" \
    KRAVELL_DEMO_LOOP="Z:$work/demo-loop.wav" \
    KRAVELL_LINUX_RENDER="Z:$work/demo-loop-linux.wav" \
    KRAVELL_RENDER_SETTINGS="${settings[*]}" \
    KRAVELL_OUTPUT="Z:$work" \
        timeout 900 "$root/scripts/wine-run.sh" "$root/build-windows/tests/windows/KravellWindowsHostTests.exe" "$@"
}
status=0
run_host_tests --gtest_filter='-Hosts/EditorAtScale.*:EditorScaleChange.*:Hosts/ClapEditor.*:ClapPresets.*' || status=$?

# The preset file, seen from Linux: in the prefix's real roaming application-data folder.
preset="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/DornelAudio/Kravell/version_$kravell_version/Presets/Wine Kick.xml"
if [ -f "$preset" ] && grep -q 'id="attack" value="9.5"' "$preset"; then
    echo "user preset in the Wine prefix: ${preset#"$root"/}"
else
    echo "FAIL: no user preset with the saved values at ${preset#"$root"/}"
    status=1
fi
[ -f "$work/kravell-editor-windows.png" ] && echo "editor picture for review: ${work#"$root"/}/kravell-editor-windows.png"
[ "$status" -eq 0 ] || { echo "FAIL: the Windows tests failed"; exit "$status"; }

# As a Windows CLAP host's browser indexes them: in a process of its own, through the installed
# module's entry alone, ten crawls on two threads; then each preset found loaded in the test host.
echo "== windows: the CLAP's presets crawled in a process of their own, and each loaded"
crawl_started=$SECONDS
wine_run "$root/build-windows/tools/kravell-clap-crawl.exe" --repeat 5 --threads 2 "$clap" > "$work/clap-presets.txt" \
    || fail "the crawl failed: $(tr -d '\r' < "$work/clap-presets.txt" | grep '^error' | head -n 5)"
echo "$(grep -c '^preset' "$work/clap-presets.txt") presets found in $((SECONDS - crawl_started)) s (list: ${work#"$root"/}/clap-presets.txt)"
KRAVELL_CLAP_PRESETS="Z:$work/clap-presets.txt" KRAVELL_FACTORY_STATES="Z:$root/build/factory-states" \
    run_host_tests --gtest_filter='ClapPresets.*' || { echo "FAIL: the crawled presets did not load"; exit 1; }

# The editor at the display scales Windows offers, set as Windows stores them (LogPixels, read
# when Wine starts), on a 3840 x 2160 screen: in a host that announces the scale and one that
# does not, the size checks of the editor test in physical pixels, and scale changes while open.
echo "== windows: the editor at 100, 125, 150 and 200 % display scale"
wineserver -k 2>/dev/null || true
wineserver -w
start_display 3840x2160
for percent in 100 125 150 200; do
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $((96 * percent / 100)) /f > /dev/null 2>&1
    wineserver -k 2>/dev/null || true
    wineserver -w
    echo "-- $percent %"
    KRAVELL_DISPLAY_SCALE="$percent" run_host_tests --gtest_filter='Editor.*:Hosts/EditorAtScale.*:EditorScaleChange.*:Hosts/ClapEditor.*' \
        > "$work/scale-$percent.log" 2>&1 || status=$?
    tr -d '\r' < "$work/scale-$percent.log" | grep -E '^\[ scale|^\[  (PASSED|FAILED) |Failure|Expected|Which is|actual|  Actual' || true
    [ "$status" -eq 0 ] || { tr -d '\r' < "$work/scale-$percent.log" | tail -n 60; echo "FAIL: the editor at $percent % (log: ${work#"$root"/}/scale-$percent.log)"; exit "$status"; }
done
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f > /dev/null 2>&1
wineserver -k 2>/dev/null || true
echo "the editor at 150 % and 200 %, for review: ${work#"$root"/}/kravell-editor-windows-{150,200}-{announced,found}.png"

echo "== windows: silent uninstall (/S), keeping the user's presets"
[ -f "$preset" ] || fail "no user preset to keep"
wine "$install_folder/Uninstall Kravell.exe" /S || fail "the silent uninstall failed (exit code $?)"
wineserver -w
[ ! -e "$bundle" ] || fail "the bundle is still installed"
[ ! -e "$clap" ] && [ ! -e "$(dirname "$clap")" ] || fail "Kravell.clap or its emptied folder is still installed"
[ ! -e "$install_folder" ] || fail "Program Files\Dornel Audio\Kravell is still there: $(ls "$install_folder")"
# Gone, as reg says it, not merely unread.
wine reg query "$uninstall_key" > "$work/uninstall-entry.txt" 2>&1 || true
grep -q "Unable to find the specified registry key" "$work/uninstall-entry.txt" \
    || fail "the Uninstall entry is still there: $(tr -d '\r' < "$work/uninstall-entry.txt")"
[ -f "$preset" ] || fail "the uninstaller removed the user's preset"
[ ! -e "$WINEPREFIX/drive_c/ProgramData/VST3 Presets" ] || fail "the factory presets are still installed: $(find "$WINEPREFIX/drive_c/ProgramData/VST3 Presets")"
echo "removed: bundle, CLAP (and its folder, empty), factory presets, uninstaller, licences and the Apps & features entry; kept: ${preset#"$WINEPREFIX"/}"

echo "== windows: the setup program as a user runs it, page by page"
"$root/scripts/windows-setup-walk.sh" "$setup" "$work"
read_uninstall_entry
uninstall_field DisplayVersion | grep -qx "$kravell_version" || fail "no Uninstall entry after the interactive install"
echo "driven through welcome, licence, components, progress and finish; pages for review:"
echo "  ${work#"$root"/}/installer-licence-page.png, ${work#"$root"/}/installer-finish-page.png"

[ "$mode" = --no-speed ] || compare_speed
