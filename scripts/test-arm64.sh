#!/usr/bin/env bash
# Builds Kravell for 64-bit ARM Linux (build-arm64.sh) and tests it under qemu-user, as this
# x86-64 machine can: the engine, processor and preset tests built for arm64 (the NEON
# kernels held to the scalar formulas among them), run with Debian 12's arm64 libraries.
# Emulation shows that the arm64 build computes what the x64 one does, not how fast a board
# runs it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/build-arm64.sh"
build_dir="$root/build-arm64"

echo "== arm64: what was built"
for built in "$build_dir/Kravell_artefacts/Release/VST3/Kravell.vst3/Contents/aarch64-linux/Kravell.so" \
    "$build_dir/Kravell_artefacts/Release/LV2/Kravell.lv2/libKravell.so" "$build_dir/Kravell_artefacts/Release/Standalone/Kravell"; do
    file -b "$built" | grep -q 'ARM aarch64' || { echo "not an arm64 binary: $built" >&2; exit 1; }
    echo "${built#"$root"/}: $(file -b "$built" | cut -d, -f1-2)"
done

echo "== arm64: the engine, processor and preset tests under qemu-user"
# In a home of their own: the preset tests write the user's preset folder.
scratch="$(mktemp -d)"
on_exit "rm -rf '$scratch'"
suites=(ShaperKernels DetectorKernels Detector Shaper Meters Smoothing TransientModel
    'SignalsModesFocus/EngineEquivalence' 'AllTen/ParameterTableTest' 'Layouts/BusLayoutTest' HostInterface Parameters Processing
    FactoryPresets PresetFixture 'Versions/PresetsAfterAnUpdate' State)
filter="$(printf '%s.*:' "${suites[@]}")"
HOME="$scratch" "$root/scripts/arm64-run.sh" "$build_dir/tests/KravellTests" --gtest_filter="${filter%:}" --gtest_brief=1 \
    > "$build_dir/arm64-tests.log" 2>&1 || { cat "$build_dir/arm64-tests.log"; echo "the arm64 tests failed" >&2; exit 1; }
tail -n 2 "$build_dir/arm64-tests.log"
grep -q "tests from 17 test suites ran" "$build_dir/arm64-tests.log" \
    || { echo "not every suite ran under qemu-user (a suite renamed?)" >&2; exit 1; }
