#!/usr/bin/env bash
# Builds and runs the whole test suite: under AddressSanitizer + UndefinedBehaviorSanitizer,
# the threading test under ThreadSanitizer, the Release build (with the LV2 plug-in through
# Debian's LV2 tools and the standalone app under the test display), the Linux release
# archive as a user installs it (test-linux-release.sh), the Debian package and the rpm
# (package-linux-native.sh, lintian), the Windows package, cross-built and tested under Wine
# (test-windows.sh), and the 64-bit ARM build, cross-built and tested under qemu-user
# (test-arm64.sh), the last two beside the Linux stages. Any failure or sanitizer finding fails.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

stage "dependencies"
"$root/scripts/deps.sh"
# Two displays alike: the tests that need the keyboard and the foreground take one, one at a
# time (KRAVELL_FOREGROUND_DISPLAY, tests/CMakeLists.txt), and every other test and step shares
# the other, so that ctest runs them beside each other without a window coming between.
ensure_display
export KRAVELL_FOREGROUND_DISPLAY="$DISPLAY"
start_display 1920x1080

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"

run_suite()
{
    local dir="$1"; shift
    configure_and_build "$dir" "$@"
    (cd "$dir" && ctest --output-on-failure --parallel "$jobs" --timeout 600)
}

# The engine's vector kernels are the code that differs most between compilers: they must
# build for 64-bit Windows with the MinGW-w64 cross compiler (the whole Windows plug-in is
# built and tested under Wine by its own step), and the NEON kernels for 64-bit ARM Linux with
# Debian's aarch64 compiler, as they do here.
stage "engine kernels for 64-bit Windows and 64-bit ARM (compile only)"
(source "$root/scripts/deps.sh" && install_packages g++-mingw-w64-x86-64-posix g++-aarch64-linux-gnu)
kernel_check="$root/build/engine-kernel-check"
mkdir -p "$kernel_check"
strict=(-std=c++17 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror -I "$root/source")
for unit in ShaperKernelSse2 ShaperKernelAvx2; do
    flags=()
    [ "$unit" = ShaperKernelAvx2 ] && flags=(-mavx2 -mfma -ffp-contract=off)
    ccache x86_64-w64-mingw32-g++-posix "${strict[@]}" "${flags[@]}" -c "$root/source/engine/$unit.cpp" -o "$kernel_check/$unit.obj"
done
ccache aarch64-linux-gnu-g++ "${strict[@]}" -ffp-contract=off -c "$root/source/engine/ShaperKernelNeon.cpp" -o "$kernel_check/ShaperKernelNeon.o"
check_kernel_symbol()
{
    "$1" "$2" > "$2.symbols"
    grep -q "$3" "$2.symbols" || { echo "$(basename "$2") compiled without $3" >&2; exit 1; }
}
check_kernel_symbol x86_64-w64-mingw32-nm "$kernel_check/ShaperKernelAvx2.obj" shapeWhileDetectingAvx2
check_kernel_symbol aarch64-linux-gnu-nm "$kernel_check/ShaperKernelNeon.o" shapeWhileDetectingNeon
echo "built: ShaperKernelSse2.obj ShaperKernelAvx2.obj (64-bit Windows), ShaperKernelNeon.o (64-bit ARM)"

# Release first: the sanitized build takes the test hosts' framework from the compiler cache
# as the Release build compiled it (tools/vst3hosting).
stage "release: build (VST3, LV2 and standalone)"
configure "$root/build" -DCMAKE_BUILD_TYPE=Release

# The Windows build compiles beside the Linux stages, at the same priority: the two share the
# cores, so that it is done, and its tests under Wine (mostly waiting) can run beside the
# sanitizer stages, long before the Linux stages end; at the lowest priority it got only what
# they left, and its tests ran alone at the end. Its packages are installed first, here, so that
# the two never wait for apt's lock; it runs without the test display (the manifest helper it
# runs under Wine needs none), so no window of it can come between a test and its windows.
"$root/scripts/build-windows.sh" --packages-only
windows_build_log="$root/build/windows-build.log"
start_background "$windows_build_log" 'env -u DISPLAY "$root/scripts/build-windows.sh" --compile-only'
echo "the Windows package builds beside the next stages (log: ${windows_build_log#"$root"/})"
# The 64-bit ARM build, and its own tests under qemu-user, likewise (on a display of its own:
# the LV2's helper opens the editor while the build writes the LV2's description). What it is
# compared with, the x64 Release build, is tested first: those comparisons come at the end.
"$root/scripts/build-arm64.sh" --packages-only
arm64_log="$root/build/arm64.log"
start_background "$arm64_log" 'env -u DISPLAY "$root/scripts/test-arm64.sh" --emulated'
echo "the 64-bit ARM build is built and tested beside the next stages (log: ${arm64_log#"$root"/})"

cmake --build "$root/build" --parallel "$jobs"
add_vst3_snapshots "$root/build/Kravell_artefacts/Release/VST3/Kravell.vst3" "$root/build/juce_vst3_helper"

stage "release: tests"
(cd "$root/build" && ctest --output-on-failure --parallel "$jobs" --timeout 600)
echo "The demo loop through the LV2 in lv2apply, against the plug-in's own render:"
cat "$root"/build/lv2-renders/*/difference.txt
echo "The standalone app without an audio device: $root/build/kravell-standalone-no-audio-device.png"

# From here on, beside the sanitizer stages: the Windows package's tests under Wine, as soon
# as its build is done (most of their time is Wine and the display waiting; the speed
# comparison waits for a quiet machine, below); the Linux archive and packages, made from the
# Release build just tested; and the ThreadSanitizer build. Each on a display of its own, if
# it needs one (its own window manager and focus).
windows_tests_log="$root/build/windows-tests.log"
start_background "$windows_tests_log" \
    'wait_for_background "$root/build/windows-build.log" "the Windows build"; env -u DISPLAY "$root/scripts/test-windows.sh" --no-speed'
linux_packages_log="$root/build/linux-packages.log"
native_packages_list="$root/build/native-packages.txt"
start_background "$linux_packages_log" '
    unset DISPLAY
    echo "== linux release archive: portable binaries, installed into a scratch home"
    "$root/scripts/test-linux-release.sh"
    echo "== linux packages: the Debian package (lintian) and the rpm, from the same build"
    # Installing them into a fresh Debian with apt needs the Debian archive: the release check
    # does that (release.sh runs test-linux-native.sh).
    "$root/scripts/package-linux-native.sh" > "$root/build/native-packages.txt"
    mapfile -t native_packages < "$root/build/native-packages.txt"
    (source "$root/scripts/package-linux-native.sh" && native_lint "${native_packages[0]}" "$root/build/lintian.log")
    echo "the rpm: $(basename "${native_packages[1]}")"'
tsan_build_log="$root/build/tsan-build.log"
start_background "$tsan_build_log" \
    'configure_and_build "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRAVELL_SANITIZERS=thread -DKRAVELL_BUILD_BENCHMARKS=OFF -- KravellThreadTests KravellDamagedStateRaceTests KravellClapEditorTests'
echo "beside the next stages: the Windows package's tests under Wine, the Linux archive and packages, and the ThreadSanitizer build (logs: build/windows-tests.log, build/linux-packages.log, build/tsan-build.log)"

stage "sanitizers: address, undefined (build and tests)"
run_suite "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRAVELL_SANITIZERS=address,undefined -DKRAVELL_BUILD_BENCHMARKS=OFF

stage "sanitizer: thread (audio, state and preset threads together; damaged states restored while the bundle plays; the CLAP editor turned while it plays)"
wait_for_background "$tsan_build_log" "the ThreadSanitizer build"
tail -n 2 "$tsan_build_log"
(cd "$root/build-tsan" && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" ctest --output-on-failure -L threads --parallel "$jobs" --timeout 600)

stage "linux release archive and packages (built and tested beside the stages before)"
finish_background "$linux_packages_log" "the Linux archive and packages"
mapfile -t native_packages < "$native_packages_list"

stage "64-bit ARM: the cross build and its tests under qemu-user (beside the stages before), then against the x64 build"
finish_background "$arm64_log" "the 64-bit ARM build and tests"
"$root/scripts/test-arm64.sh" --against-x64
mapfile -t arm64_packages < "$root/build-arm64/packages.txt"

stage "windows: the tests under Wine (run beside the stages before), then the speed on a quiet machine"
finish_background "$windows_tests_log" "the Windows tests"
"$root/scripts/test-windows.sh" --speed-only

stage "release artifacts: one version, the licence and notices in each, checked with their sums"
release_check="$root/build/release-check"
rm -rf "$release_check"
mkdir -p "$release_check"
"$root/scripts/build-manual.sh" "$release_check"
cp "$root/dist/Kravell-$kravell_version-windows-x64.zip" "$root/dist/Kravell-$kravell_version-windows-x64-setup.exe" \
    "$root/dist/Kravell-$kravell_version-linux-x64.tar.gz" "${native_packages[@]}" "${arm64_packages[@]}" "$release_check/"
(cd "$release_check" && sha256sum -- * > SHA256SUMS)
"$root/scripts/check-release.sh" "$release_check"
