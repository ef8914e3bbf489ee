#!/usr/bin/env bash
# Builds Kravell for 64-bit ARM Linux (build-arm64.sh) and tests it under qemu-user, as this
# x86-64 machine can: test-arm64.sh [--emulated | --against-x64]
#   --emulated     the build, then its engine, processor and preset tests built for arm64
#                  (the NEON kernels held to the scalar formulas among them), run with Debian
#                  12's arm64 libraries;
#   --against-x64  the arm64 plug-ins against the x64 Release build (build/, built and tested
#                  first, as test.sh does): the VST3 in the framework's hosting built for
#                  arm64 (identity, parameters, buses, state, the editor, and the automated
#                  demo loop within 1e-5 of the x64 render), a saved project moved both ways
#                  between the two builds, the factory presets' VST3 files, the LV2 through
#                  Debian's arm64 lv2info and lv2apply, and the app on the display; then
#                  the arm64 release archive, .deb and .rpm, made and tested as users meet
#                  them (their paths in build-arm64/packages.txt).
# Without an option, both. Emulation shows that the arm64 build computes what the x64 one does,
# not how fast a board runs it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mode="${1:-all}"
build_dir="$root/build-arm64"
x64_dir="$root/build"
arm64_root="$root/.deps/arm64-root"
run_arm64="$root/scripts/arm64-run.sh"
fail() { echo "FAIL (arm64): $*" >&2; exit 1; }

# In a home of their own: the preset tests write the user's preset folder.
scratch="$(mktemp -d)"
on_exit "rm -rf '$scratch'"

# Runs a test program, its output in LOG, shown only when it fails: quietly LOG PROGRAM [ARGS...]
quietly()
{
    local log="$1"; shift
    "$@" > "$log" 2>&1 || { cat "$log"; fail "$(basename "$log" .log) failed"; }
    tail -n 1 "$log"
}

if [ "$mode" = all ] || [ "$mode" = --emulated ]; then
    "$root/scripts/build-arm64.sh"

    echo "== arm64: what was built"
    for built in "$build_dir/Kravell_artefacts/Release/VST3/Kravell.vst3/Contents/aarch64-linux/Kravell.so" \
        "$build_dir/Kravell_artefacts/Release/LV2/Kravell.lv2/libKravell.so" "$build_dir/Kravell_artefacts/Release/CLAP/Kravell.clap" \
        "$build_dir/Kravell_artefacts/Release/Standalone/Kravell"; do
        file -b "$built" | grep -q 'ARM aarch64' || fail "not an arm64 binary: $built"
        echo "${built#"$root"/}: $(file -b "$built" | cut -d, -f1-2)"
    done

    echo "== arm64: the engine, processor and preset tests under qemu-user"
    suites=(ShaperKernels DetectorKernels Detector Shaper Meters Smoothing TransientModel
        'SignalsModesFocus/EngineEquivalence' 'AllTen/ParameterTableTest' 'Layouts/BusLayoutTest' HostInterface Parameters Processing
        FactoryPresets PresetFixture 'Versions/PresetsAfterAnUpdate' State)
    filter="$(printf '%s.*:' "${suites[@]}")"
    HOME="$scratch" quietly "$build_dir/arm64-tests.log" "$run_arm64" "$build_dir/tests/KravellTests" --gtest_filter="${filter%:}" --gtest_brief=1
    grep -q "tests from 17 test suites ran" "$build_dir/arm64-tests.log" || fail "not every suite ran under qemu-user (a suite renamed?)"
fi

if [ "$mode" = all ] || [ "$mode" = --against-x64 ]; then
    for program in tests/KravellHostTests tests/KravellClapTests tests/lv2/KravellLv2Tests tests/standalone/KravellStandaloneTests; do
        [ -x "$x64_dir/$program" ] || fail "the x64 Release tests are not built ($x64_dir/$program): run ./scripts/test.sh"
    done
    [ -x "$build_dir/tests/KravellHostTests" ] || fail "the arm64 build is not there: run $0 --emulated first"
    ensure_display

    echo "== arm64: the VST3 in the framework's hosting, built for arm64, against the x64 build"
    # The x64 build's project and render, written afresh.
    quietly "$x64_dir/x64-results.log" "$x64_dir/tests/KravellHostTests" --gtest_filter='HostFixture.*EveryBuild'
    HOME="$scratch" KRAVELL_OTHER_BUILD_RESULTS="$x64_dir/host-results" \
        quietly "$build_dir/arm64-host-tests.log" "$run_arm64" "$build_dir/tests/KravellHostTests"
    grep -h "^restored the project\|^the automated demo loop" "$build_dir/arm64-host-tests.log"
    grep -q "tests from 1 test suite ran" "$build_dir/arm64-host-tests.log" || fail "the arm64 host tests did not run"

    echo "== arm64: the CLAP in our CLAP host, built for arm64: every CLAP test, and its render against the x64 build's"
    quietly "$x64_dir/x64-clap-results.log" "$x64_dir/tests/KravellClapTests" --gtest_filter='ClapFixture.*EveryBuild'
    HOME="$scratch" KRAVELL_OTHER_BUILD_RESULTS="$x64_dir/host-results" \
        quietly "$build_dir/arm64-clap-tests.log" "$run_arm64" "$build_dir/tests/KravellClapTests"
    grep -h "^the CLAP's automated demo loop" "$build_dir/arm64-clap-tests.log"
    # The crawl in a process of its own, the arm64 crawl tool under the emulator too.
    HOME="$scratch" KRAVELL_CLAP_CRAWL="$run_arm64 $build_dir/tools/kravell-clap-crawl" \
        quietly "$build_dir/arm64-clap-preset-tests.log" "$run_arm64" "$build_dir/tests/KravellClapPresetTests"

    echo "== x64: the project saved by the arm64 build, and its render"
    KRAVELL_OTHER_BUILD_RESULTS="$build_dir/host-results" \
        quietly "$x64_dir/x64-from-arm64.log" "$x64_dir/tests/KravellHostTests" --gtest_filter='HostFixture.*EveryBuild'
    grep -h "^restored the project\|^the automated demo loop" "$x64_dir/x64-from-arm64.log"

    echo "== the factory presets' VST3 files, written through the arm64 bundle"
    presets=0
    for preset in "$x64_dir"/vst3-presets/*.vstpreset; do
        cmp -s "$preset" "$build_dir/vst3-presets/$(basename "$preset")" || fail "$(basename "$preset") differs between the x64 and arm64 builds"
        presets=$((presets + 1))
    done
    [ "$presets" -eq 8 ] || fail "expected 8 factory preset files, found $presets"
    echo "the $presets preset files are byte for byte the x64 build's"

    echo "== arm64: the LV2 through Debian's arm64 lv2info and lv2apply"
    # The x64 LV2 tests, with the arm64 bundle and Debian's arm64 LV2 tools first on the PATH.
    tools="$scratch/arm64-lv2-tools"
    mkdir -p "$tools"
    for tool in lv2info lv2apply; do
        printf '#!/bin/sh\nexec "%s" "%s/usr/bin/%s" "$@"\n' "$run_arm64" "$arm64_root" "$tool" > "$tools/$tool"
        chmod 755 "$tools/$tool"
    done
    # lilv in the x64 test reads the bundle's description only; the plug-in runs in lv2apply.
    PATH="$tools:$PATH" KRAVELL_LV2_BUNDLE="$build_dir/Kravell_artefacts/Release/LV2/Kravell.lv2" \
        quietly "$build_dir/arm64-lv2-tests.log" "$x64_dir/tests/lv2/KravellLv2Tests" \
        --gtest_filter='Lv2Description.*:Kravell/Lv2ControlPorts.*:DemoLoop/Lv2Render.*'
    grep -h "LV2 (lv2apply) against" "$build_dir/arm64-lv2-tests.log" | sed 's/^/arm64 /'

    echo "== arm64: the app on the display"
    app="$scratch/kravell-arm64"
    printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$run_arm64" "$build_dir/Kravell_artefacts/Release/Standalone/Kravell" > "$app"
    chmod 755 "$app"
    KRAVELL_FOREGROUND=1 KRAVELL_STANDALONE_APP="$app" \
        quietly "$build_dir/arm64-app-tests.log" "$x64_dir/tests/standalone/KravellStandaloneTests"

    echo "== arm64: the release archive, installed per user into a scratch home"
    # The snapshots hosts show of the VST3, drawn by the x64 picture tool, and listed by the arm64
    # build's manifest helper.
    add_vst3_snapshots "$build_dir/Kravell_artefacts/Release/VST3/Kravell.vst3" "$run_arm64" "$build_dir/juce_vst3_helper"
    export KRAVELL_LINUX_ARCH=arm64
    linux_target
    archive="$("$root/scripts/package-linux.sh" | tail -n 1)"
    tar -xzf "$archive" -C "$scratch"
    unpacked="$scratch/$(basename "$archive" .tar.gz)"
    check_portable_binaries "$unpacked" || fail "a shipped binary needs more than every distribution has"
    home="$scratch/home"
    mkdir -p "$home"
    ! HOME="$home" "$unpacked/install.sh" > "$scratch/wrong-machine.log" 2>&1 || fail "install.sh installed the arm64 archive on $(uname -m)"
    grep -q "Use Kravell-$kravell_version-linux-x64.tar.gz" "$scratch/wrong-machine.log" || fail "install.sh did not name the archive for $(uname -m): $(cat "$scratch/wrong-machine.log")"
    [ -z "$(ls -A "$home")" ] || fail "install.sh changed something on the wrong computer"
    HOME="$home" KRAVELL_INSTALL_MACHINE=aarch64 "$unpacked/install.sh" > "$scratch/install.log" || fail "install.sh failed on aarch64"
    echo "install.sh wrote $(grep -c '^  /' "$scratch/install.log") files and folders; on $(uname -m) it refuses: $(head -n 1 "$scratch/wrong-machine.log")"
    # The installed plug-ins, as a host on the board finds them.
    HOME="$scratch" KRAVELL_VST3_BUNDLE="$home/.vst3/Kravell.vst3" quietly "$build_dir/arm64-installed-vst3.log" \
        "$run_arm64" "$build_dir/tests/KravellHostTests" --gtest_filter='HostFixture.DescriptionAsTheHostScansIt:HostFixture.HostAnswersAndParameters'
    LV2_PATH="$home/.lv2:/usr/lib/lv2" "$tools/lv2info" https://dornel.audio/plugins/kravell > "$scratch/lv2info.txt" \
        || fail "Debian's arm64 lv2info cannot read the installed LV2"
    grep -q "Name:              Kravell" "$scratch/lv2info.txt" || fail "lv2info does not name the installed LV2"
    HOME="$scratch" KRAVELL_CLAP_MODULE="$home/.clap/Kravell.clap" KRAVELL_VST3_BUNDLE="$home/.vst3/Kravell.vst3" quietly "$build_dir/arm64-installed-clap.log" \
        "$run_arm64" "$build_dir/tests/KravellClapTests" --gtest_filter='ClapFixture.FactoryDescribes*:ClapFixture.StateMoves*'
    HOME="$home" "$home/.local/share/kravell/uninstall.sh" > /dev/null
    [ ! -e "$home/.vst3/Kravell.vst3" ] && [ ! -e "$home/.lv2/Kravell.lv2" ] && [ ! -e "$home/.clap/Kravell.clap" ] && [ ! -e "$home/.local/bin/kravell" ] \
        || fail "uninstall.sh left Kravell installed"
    echo "installed, loaded by the arm64 hosts (VST3 and CLAP) and lv2info, and uninstalled"

    echo "== arm64: the Debian package and the rpm"
    mapfile -t native < <("$root/scripts/package-linux-native.sh")
    [ "${#native[@]}" -eq 2 ] || fail "package-linux-native.sh wrote no arm64 packages"
    "$root/scripts/test-linux-native.sh" "${native[@]}"
    echo "Depends: $(dpkg-deb -f "${native[0]}" Depends)"
    # dpkg installs the package into Debian 12's arm64 packages that the build unpacked, with
    # their dpkg database (no Debian of another machine can run here): it must find every
    # dependency there. dpkg replaces files rather than writing into them, so the copy's links
    # to the root's files leave the root as it is.
    debian="$scratch/debian-12-arm64"
    cp -al "$arm64_root" "$debian"
    dpkg --root="$debian" --force-not-root -i "${native[0]}" > "$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg cannot install $(basename "${native[0]}") into Debian 12 arm64"; }
    "$run_arm64" "$debian/lib/$target_loader" --list "$debian/usr/bin/kravell" > "$scratch/ldd.log" 2>&1 || { cat "$scratch/ldd.log"; fail "the installed app cannot be loaded"; }
    ! grep -q "not found" "$scratch/ldd.log" || { cat "$scratch/ldd.log"; fail "the installed app needs a library Debian's packages did not bring"; }
    HOME="$scratch" KRAVELL_VST3_BUNDLE="$debian/usr/lib/vst3/Kravell.vst3" quietly "$build_dir/arm64-packaged-vst3.log" \
        "$run_arm64" "$build_dir/tests/KravellHostTests" --gtest_filter='HostFixture.DescriptionAsTheHostScansIt:HostFixture.HostAnswersAndParameters'
    dpkg --root="$debian" --force-not-root -r kravell > "$scratch/dpkg-remove.log" 2>&1 || { cat "$scratch/dpkg-remove.log"; fail "dpkg cannot remove kravell"; }
    [ ! -e "$debian/usr/lib/vst3/Kravell.vst3" ] && [ ! -e "$debian/usr/bin/kravell" ] || fail "dpkg -r left Kravell installed"
    echo "dpkg installed it into Debian 12 arm64 with its dependencies there, the installed VST3 loaded, and dpkg removed it"
    printf '%s\n' "$archive" "${native[@]}" > "$build_dir/packages.txt"
    for package in "$archive" "${native[@]}"; do
        printf '%10d  %s\n' "$(stat -c %s "$package")" "${package#"$root"/}"
    done
fi
