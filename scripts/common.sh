# Shared by build.sh and test.sh: paths, the dependency set-up and a headless display.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
# The version, from its one definition in CMakeLists.txt.
kravell_version="$(sed -n 's/^project (Kravell VERSION \([0-9][0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")"
[ -n "$kravell_version" ] || { echo "no version in $root/CMakeLists.txt" >&2; exit 1; }
kravell_copyright="$(sed -n 's/^set (KRAVELL_COPYRIGHT "\(.*\)")$/\1/p' "$root/CMakeLists.txt")"
export CCACHE_BASEDIR="$root"
# Sanitizer builds carry debug info; without this every clone path would miss the cache.
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kravell-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# The framework's unit that records its compilation time, and units including headers the
# build has only just written, are cached too; the cache still hashes their contents.
# (pch_defines is left from the precompiled headers of before, harmless without them.)
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"

# The Linux machine the release packages are made for: x64 (the default) or arm64, from
# KRAVELL_LINUX_ARCH. Sets its build folder, the folder its VST3 bundle keeps its binary in, the
# names the archive, Debian and rpm give it, what uname -m says there, its libraries' folder
# name, its dynamic loader, and the binutils that read its binaries.
linux_target()
{
    case "${KRAVELL_LINUX_ARCH:-x64}" in
        x64)
            target_arch=x64 target_build="$root/build" target_bundle_dir=x86_64-linux target_machine=x86_64
            target_deb_arch=amd64 target_rpm_arch=x86_64 target_multiarch=x86_64-linux-gnu target_loader=ld-linux-x86-64.so.2 target_tools="" ;;
        arm64)
            target_arch=arm64 target_build="$root/build-arm64" target_bundle_dir=aarch64-linux target_machine=aarch64
            target_deb_arch=arm64 target_rpm_arch=aarch64 target_multiarch=aarch64-linux-gnu target_loader=ld-linux-aarch64.so.1 target_tools=aarch64-linux-gnu- ;;
        *) echo "KRAVELL_LINUX_ARCH is x64 or arm64, not '$KRAVELL_LINUX_ARCH'" >&2; exit 2 ;;
    esac
}
linux_target

# What each binary of an unpacked Linux archive (or package tree) of the target machine needs
# from the system: only libraries every desktop distribution has under these names (the app
# also ALSA), glibc 2.35 and GLIBCXX 3.4.30 at most (Ubuntu 22.04), and none of the static
# codecs' symbols exported, so that a host's own libpng or zlib can never bind to ours. Prints
# each binary's needs: check_portable_binaries FOLDER (with usr/ or the archive's layout).
check_portable_binaries()
{
    local folder="$1" binary file needed permitted library glibc glibcxx exported
    local allowed="libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 librt.so.1 $target_loader libgcc_s.so.1 libstdc++.so.6 libfreetype.so.6 libfontconfig.so.1"
    local binaries=("Kravell.vst3/Contents/$target_bundle_dir/Kravell.so" Kravell.lv2/libKravell.so Kravell.clap bin/kravell)
    [ -d "$folder/usr" ] && binaries=("usr/lib/vst3/${binaries[0]}" "usr/lib/lv2/${binaries[1]}" usr/lib/clap/Kravell.clap usr/bin/kravell)
    for binary in "${binaries[@]}"; do
        file="$folder/$binary"
        [ -f "$file" ] || { echo "no $binary in $folder" >&2; return 1; }
        needed="$("${target_tools}readelf" -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
        permitted="$allowed"
        [[ "$binary" == */kravell || "$binary" == bin/kravell ]] && permitted="$permitted libasound.so.2"
        for library in $needed; do
            [[ " $permitted " == *" $library "* ]] || { echo "$binary needs $library, which not every distribution has" >&2; return 1; }
        done
        glibc="$(highest_symbol_version "$file" GLIBC)"
        glibcxx="$(highest_symbol_version "$file" GLIBCXX)"
        printf '%-44s GLIBC_%s GLIBCXX_%s needs: %s\n' "$binary" "$glibc" "$glibcxx" "$needed"
        [ "$(printf '%s\n2.35\n' "$glibc" | sort -V | tail -n 1)" = 2.35 ] || { echo "$binary needs GLIBC_$glibc (above 2.35)" >&2; return 1; }
        [ "$(printf '%s\n3.4.30\n' "$glibcxx" | sort -V | tail -n 1)" = 3.4.30 ] || { echo "$binary needs GLIBCXX_$glibcxx (above 3.4.30)" >&2; return 1; }
        exported="$("${target_tools}nm" -D --defined-only "$file" | awk '{ print $NF }' | grep -E '^(png_|jpeg_|jinit_|inflate|deflate|crc32|adler32|zlib)' || true)"
        [ -z "$exported" ] || { echo "$binary exports codec symbols: $(echo "$exported" | head -n 3 | tr '\n' ' ')" >&2; return 1; }
    done
}

# The highest version of a symbol family a binary asks for: highest_symbol_version FILE FAMILY
highest_symbol_version()
{
    "${target_tools}objdump" -T "$1" | grep -o "$2_[0-9][0-9.]*" | sed "s/^$2_//" | sort -V | tail -n 1
}

# What a script does on its way out, whichever way it leaves: on_exit COMMAND adds a command
# (run in the order added). Scripts add to the one EXIT trap instead of setting their own, so
# a display started halfway through a script does not replace the script's own clean-up.
exit_commands=()
run_exit_commands()
{
    local command
    for command in "${exit_commands[@]}"; do eval "$command" || true; done
}
on_exit()
{
    exit_commands+=("$1")
    trap run_exit_commands EXIT
}

# How long each stage of a script took: stage NAME ends the stage before, prints NAME as a
# heading and starts timing it; the table of stages and the total is printed when the script
# exits, whether it passed or failed, so a stage that became slower shows in every run.
stage_names=()
stage_seconds=()
stage_name=""
stage_started=0
stage()
{
    end_stage
    stage_name="$1"
    stage_started=$SECONDS
    echo "== $1"
    [[ " ${exit_commands[*]} " == *" print_stage_times "* ]] || { cpu_at_start="$(cpu_ticks)"; on_exit print_stage_times; }
}
# The machine's CPU time since boot, in clock ticks: busy and in all (busy and idle).
cpu_ticks() { awk '/^cpu / { busy = $2 + $3 + $4 + $7 + $8 + $9; print busy, busy + $5 + $6; exit }' /proc/stat; }
end_stage()
{
    [ -n "$stage_name" ] || return 0
    stage_names+=("$stage_name")
    stage_seconds+=($((SECONDS - stage_started)))
    stage_name=""
}
print_stage_times()
{
    end_stage
    echo "== time per stage"
    local i
    for i in "${!stage_names[@]}"; do
        printf '%6d s  %s\n' "${stage_seconds[$i]}" "${stage_names[$i]}"
    done
    printf '%6d s  total (%d min %02d s)\n' "$SECONDS" $((SECONDS / 60)) $((SECONDS % 60))
    # How much of the cores' time was used shows what running more side by side could gain.
    local busy_start all_start busy_end all_end
    read -r busy_start all_start <<< "$cpu_at_start"
    read -r busy_end all_end < <(cpu_ticks)
    [ "$all_end" -gt "$all_start" ] && printf '  the %d cores were busy %d %% of that time\n' \
        "$(nproc)" $(((busy_end - busy_start) * 100 / (all_end - all_start)))
    return 0
}

# Work that needs nothing a script's foreground stages make can run beside them, so that both
# cores are kept busy (a build's last long unit, or tests waiting for a window or a process,
# leave one idle). start_background LOG COMMAND runs the bash COMMAND line (with common.sh's functions) in a
# session of its own, which can be stopped as a whole, at the same priority (under the kernel's
# automatic session groups, busy sessions share the CPU evenly); its output goes to LOG and
# its exit status to LOG.status. finish_background LOG WHAT waits for it, prints its output and
# how long it took, and fails with WHAT if it failed (wait_for_background only waits).
start_background()
{
    local log="$1" command="$2"
    rm -f "$log" "$log.status" "$log.seconds"
    setsid bash -c 'set -euo pipefail
        source "$1/scripts/common.sh"
        (eval "$2") > "$0" 2>&1 &
        status=0
        wait $! || status=$?
        echo "$SECONDS" > "$0.seconds"
        echo "$status" > "$0.status"' "$log" "$root" "$command" &
    on_exit "kill -- -$! 2> /dev/null"
}
wait_for_background()
{
    local log="$1" what="$2"
    while [ ! -s "$log.status" ]; do sleep 1; done
    [ "$(cat "$log.status")" = 0 ] || { tail -n 60 "$log"; echo "$what failed (log: ${log#"$root"/})" >&2; return 1; }
}
finish_background()
{
    wait_for_background "$@" || return 1
    cat "$1"
    echo "($2: $(cat "$1.seconds") s, beside the stages before)"
}

# Writes the third-party notices of a package: write_notices FILE PRODUCT [HEADING NOTICE]...
# Each notice file is copied whole under its heading (an empty heading continues the one
# before); a missing one stops the packaging, so no package ships with a notice left out.
write_notices()
{
    local out="$1" product="$2"; shift 2
    {
        printf '%s includes the following third-party software. Kravell itself is licensed under\n' "$product"
        printf 'the GNU Affero General Public License, version 3 or later (LICENSE).\n'
        while [ $# -ge 2 ]; do
            [ -f "$2" ] || { echo "missing notice: $2" >&2; return 1; }
            printf '\n==============================================================================\n'
            [ -z "$1" ] || printf '%s\n\n' "$1"
            cat "$2"
            shift 2
        done
    } > "$out"
}

# write_notices for a package built on the framework: its notices (JUCE, with what it bundles,
# and the VST3 SDK under the GPLv3) first, then the package's own [HEADING NOTICE]...
write_framework_notices()
{
    local out="$1" product="$2" juce="$root/.deps/juce"; shift 2
    write_notices "$out" "$product" \
        "JUCE 8 (the framework; used under the AGPLv3), with the parts it bundles" "$juce/LICENSE.md" \
        "" "$juce/debian/copyright" \
        "The VST3 SDK 3.7.12 (used under the GPLv3)" "$juce/modules/juce_audio_processors/format_types/VST3_SDK/LICENSE.txt" \
        "The GNU General Public License, version 3 (the VST3 SDK's licence here)" /usr/share/common-licenses/GPL-3 \
        "DejaVu Sans (the editor's typeface, built in)" /usr/share/doc/fonts-dejavu-core/copyright \
        "The CLAP headers (Kravell.clap's interface)" "$root/packaging/notices/clap-headers.txt" \
        "$@"
}

# Configures one build folder (which builds the framework's own helper, juceaide, the first
# time): configure DIR [cmake args...]
configure()
{
    local dir="$1"; shift
    mkdir -p "$dir"
    cmake -S "$root" -B "$dir" -G Ninja "$@" > "$dir/configure.log" 2>&1 \
        || { cat "$dir/configure.log"; return 1; }
}

# Configures and builds one build folder: configure_and_build DIR [cmake args...] -- [targets...]
configure_and_build()
{
    local dir="$1"; shift
    local cmake_args=() targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    targets=("$@")
    configure "$dir" "${cmake_args[@]}"
    cmake --build "$dir" --parallel "$jobs" ${targets[@]+--target "${targets[@]}"}
}

# Starts an Xvfb screen of the given size (e.g. 1920x1080) with a window manager, as on any
# desktop a host runs on (plug-in windows and dialogs rely on the window-manager properties it
# provides), and makes it the DISPLAY once the window manager has taken the screen: a window
# shown before then is never managed (no focus, no close request), and under load that took
# openbox more than half a second. Xvfb picks a free display number itself and names it once
# it accepts connections, so displays started side by side never meet. -noreset: by default
# the server starts over whenever its last client leaves, and a client connecting meanwhile is
# turned away; the checks below come and go while openbox connects, which then never started.
# Everything started is stopped when the calling script exits (stop_displays, added to on_exit).
display_pids=()
start_display()
{
    local size="$1" number_file number=""
    number_file="$(mktemp)"
    Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp 3> "$number_file" > /dev/null 2>&1 &
    display_pids+=($!)
    for _ in $(seq 1 600); do
        number="$(tr -dc 0-9 < "$number_file")"
        [ -n "$number" ] && break
        sleep 0.05
    done
    rm -f "$number_file"
    [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$number"

    local wm_log
    wm_log="$(mktemp)"
    openbox > "$wm_log" 2>&1 &
    local window_manager=$!
    display_pids+=($window_manager)
    [[ " ${exit_commands[*]} " == *" stop_displays "* ]] || on_exit stop_displays
    for _ in $(seq 1 600); do
        if [[ "$(xprop -root _NET_WORKAREA 2> /dev/null)" == *=* ]]; then rm -f "$wm_log"; return 0; fi
        kill -0 "$window_manager" 2> /dev/null || break
        sleep 0.05
    done
    echo "the window manager did not take display $DISPLAY: $(cat "$wm_log")" >&2
    rm -f "$wm_log"
    return 1
}

stop_displays() { [ ${#display_pids[@]} -eq 0 ] || kill "${display_pids[@]}" 2>/dev/null || true; }

# Starts a 1920 x 1080 test display when there is no display.
ensure_display()
{
    if [ -n "${DISPLAY:-}" ] && xdpyinfo > /dev/null 2>&1; then return; fi
    start_display 1920x1080
}

# The pictures hosts' plug-in browsers show of the VST3, rendered from the real editor by the
# picture tool of the Linux build into the bundle's Contents/Resources/Snapshots, named after
# the processor class in the bundle's moduleinfo.json, which is then written again by the
# build's manifest helper so that it lists them: add_vst3_snapshots BUNDLE HELPER...
# (HELPER: the command that runs the build's juce_vst3_helper, e.g. through Wine).
add_vst3_snapshots()
{
    local bundle="$1" class_id; shift
    local manifest="$bundle/Contents/Resources/moduleinfo.json"
    class_id=$(awk '/"CID":/ { gsub (/[",\r]/, "", $2); cid = $2 } /"Category": "Audio Module Class"/ { print cid; exit }' "$manifest")
    [ ${#class_id} -eq 32 ] || { echo "no processor class in $manifest" >&2; return 1; }
    [ -x "$root/build/tools/kravell-shots" ] || configure_and_build "$root/build" -DCMAKE_BUILD_TYPE=Release -- kravell-shots > /dev/null
    rm -rf "$bundle/Contents/Resources/Snapshots"
    mkdir -p "$bundle/Contents/Resources/Snapshots"
    (
        if [ -z "${DISPLAY:-}" ] || ! xdpyinfo > /dev/null 2>&1; then start_display 1920x1080; fi
        "$root/build/tools/kravell-shots" --vst3-snapshots "$class_id" "$bundle/Contents/Resources/Snapshots" > /dev/null
    )
    "$@" -create -version "$kravell_version" -path "$bundle" -output "$manifest" > /dev/null
    grep -q "${class_id}_snapshot_2.0x.png" "$manifest" || { echo "the manifest does not list the snapshots: $manifest" >&2; return 1; }
}
