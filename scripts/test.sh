#!/usr/bin/env bash
# Builds and runs the whole test suite: under AddressSanitizer + UndefinedBehaviorSanitizer,
# the threading test under ThreadSanitizer, the Release build (with the LV2 plug-in through
# Debian's LV2 tools and the standalone app under the test display), the Linux release
# archive as a user installs it (test-linux-release.sh), the Debian package and the rpm
# (package-linux-native.sh, lintian), and the Windows package, cross-built and tested under
# Wine (test-windows.sh) beside the Linux stages. Any failure or sanitizer finding fails.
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
# build for 64-bit Windows with the MinGW-w64 cross compiler as they do here (the whole
# Windows plug-in is built and tested under Wine by its own step).
stage "engine kernels for 64-bit Windows (compile only)"
(source "$root/scripts/deps.sh" && install_packages g++-mingw-w64-x86-64-posix)
mingw_check="$root/build/mingw-engine-check"
mkdir -p "$mingw_check"
for unit in ShaperKernelSse2 ShaperKernelAvx2; do
    flags=()
    [ "$unit" = ShaperKernelAvx2 ] && flags=(-mavx2 -mfma -ffp-contract=off)
    ccache x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror \
        "${flags[@]}" -I "$root/source" -c "$root/source/engine/$unit.cpp" -o "$mingw_check/$unit.obj"
done
x86_64-w64-mingw32-nm "$mingw_check/ShaperKernelAvx2.obj" > "$mingw_check/ShaperKernelAvx2.symbols"
grep -q 'shapeWhileDetectingAvx2' "$mingw_check/ShaperKernelAvx2.symbols" \
    || { echo "the AVX2 kernel compiled to nothing for Windows" >&2; exit 1; }
echo "built: ShaperKernelSse2.obj ShaperKernelAvx2.obj"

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
windows_build_log="$root/build/windows-background-build.log"
# In a session of its own, so that it can be stopped as a whole (under the kernel's automatic
# session groups, the two sessions get half the CPU time each). Its exit status goes to a
# file, which the Windows tests (below) wait for.
windows_build_status="$root/build/windows-background-build.status"
rm -f "$windows_build_status"
setsid bash -c 'env -u DISPLAY "$0" --compile-only; echo $? > "$1"' \
    "$root/scripts/build-windows.sh" "$windows_build_status" > "$windows_build_log" 2>&1 &
windows_build=$!
on_exit "kill -- -$windows_build 2> /dev/null"
echo "log: ${windows_build_log#"$root"/}"

cmake --build "$root/build" --parallel "$jobs"
add_vst3_snapshots "$root/build/Kravell_artefacts/Release/VST3/Kravell.vst3" "$root/build/juce_vst3_helper"

stage "release: tests"
(cd "$root/build" && ctest --output-on-failure --parallel "$jobs" --timeout 600)
echo "The demo loop through the LV2 in lv2apply, against the plug-in's own render:"
cat "$root"/build/lv2-renders/*/difference.txt
echo "The standalone app without an audio device: $root/build/kravell-standalone-no-audio-device.png"

# The Windows package's tests under Wine run beside the Linux stages from here on, as soon as
# its build is done: most of their time is Wine and the display waiting, not CPU. At normal
# priority, on a display of their own (its own window manager and focus), once the Release
# build they compare against and its tests are done. The speed comparison waits for a quiet
# machine (below).
windows_tests_log="$root/build/windows-tests.log"
setsid bash -c 'while [ ! -s "$1" ]; do sleep 2; done
        [ "$(cat "$1")" = 0 ] || { tail -n 60 "$2"; echo "the Windows build failed (log: $2)"; exit 1; }
        exec env -u DISPLAY "$0" --no-speed' \
    "$root/scripts/test-windows.sh" "$windows_build_status" "$windows_build_log" > "$windows_tests_log" 2>&1 &
windows_tests=$!
on_exit "kill -- -$windows_tests 2> /dev/null"
echo "the Windows package is tested under Wine beside the next stages (log: ${windows_tests_log#"$root"/})"

stage "sanitizers: address, undefined (build and tests)"
run_suite "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRAVELL_SANITIZERS=address,undefined -DKRAVELL_BUILD_BENCHMARKS=OFF

stage "sanitizer: thread (audio, state and preset threads together; damaged states restored while the bundle plays)"
configure_and_build "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRAVELL_SANITIZERS=thread -DKRAVELL_BUILD_BENCHMARKS=OFF -- KravellThreadTests KravellDamagedStateRaceTests
(cd "$root/build-tsan" && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" ctest --output-on-failure -L threads --parallel "$jobs" --timeout 600)

stage "linux release archive: portable binaries, installed into a scratch home"
"$root/scripts/test-linux-release.sh"

stage "linux packages: the Debian package (lintian) and the rpm, from the same build"
# Installing them into a fresh Debian with apt needs the Debian archive: the release check
# does that (release.sh runs test-linux-native.sh).
mapfile -t native_packages < <("$root/scripts/package-linux-native.sh")
(source "$root/scripts/package-linux-native.sh" && native_lint "${native_packages[0]}" "$root/build/lintian.log")
echo "the rpm: $(basename "${native_packages[1]}")"

stage "windows: what is left of the cross build and the tests under Wine, then the speed on a quiet machine"
windows_status=0
wait "$windows_tests" || windows_status=$?
cat "$windows_tests_log"
[ "$windows_status" -eq 0 ] || { echo "the Windows tests failed (log: ${windows_tests_log#"$root"/})" >&2; exit 1; }
"$root/scripts/test-windows.sh" --speed-only

stage "release artifacts: one version, the licence and notices in each, checked with their sums"
release_check="$root/build/release-check"
rm -rf "$release_check"
mkdir -p "$release_check"
"$root/scripts/build-manual.sh" "$release_check"
cp "$root/dist/Kravell-$kravell_version-windows-x64.zip" "$root/dist/Kravell-$kravell_version-windows-x64-setup.exe" \
    "$root/dist/Kravell-$kravell_version-linux-x64.tar.gz" "${native_packages[@]}" "$release_check/"
(cd "$release_check" && sha256sum -- * > SHA256SUMS)
"$root/scripts/check-release.sh" "$release_check"
