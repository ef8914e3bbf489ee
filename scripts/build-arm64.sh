#!/usr/bin/env bash
# Cross-builds Kravell for 64-bit ARM Linux (arm64: Raspberry Pi 4 and 5 with a 64-bit system,
# Zynthian, Asahi, ARM laptops) on Debian 12, with Debian's own aarch64 GCC, into build-arm64/:
# the VST3, the LV2, the standalone app and what test.sh runs under qemu-user. Installs what it
# needs and skips what is already there; safe to run any number of times.
#
# The arm64 libraries it builds against and its programs run with are Debian 12's arm64
# packages, unpacked into .deps/arm64-root by a private apt set-up (never installed: the
# system's apt configuration and its list of architectures stay untouched). zlib, libpng and
# libjpeg are cross-built statically from Debian's sources, as for x64 and Windows. What the
# build runs for the target (the framework's manifest helpers) runs under qemu-user
# (scripts/arm64-run.sh), without relying on the kernel's binfmt set-up.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$root/scripts/deps.sh"

arm64_packages=(g++-aarch64-linux-gnu qemu-user-static)

# What the build links against and the tests need, as Debian 12 arm64 packages; apt adds
# everything they depend on (the C library, X11's client libraries and so on).
arm64_libraries=(
    libc6-dev libstdc++-12-dev
    libfreetype-dev libfontconfig-dev libasound2-dev libjack-jackd2-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxrender-dev
    libgtest-dev libgmock-dev liblilv-dev lilv-utils
)

build_dir="$root/build-arm64"
toolchain="$root/cmake/Aarch64Toolchain.cmake"
arm64_root="$deps_dir/arm64-root"
arm64_codecs_prefix="$deps_dir/linux-arm64"

log() { printf '[arm64] %s\n' "$*" >&2; }

# apt for Debian 12's arm64 packages, with its own sources, state and cache under .deps.
arm64_apt()
{
    local apt_dir="$deps_dir/apt-arm64" uri suite
    uri="$(debian_archive_uri)"
    suite="$(system_suite)"
    mkdir -p "$apt_dir"
    {
        printf 'deb [arch=arm64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n' "$uri" "$suite"
        printf 'deb [arch=arm64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s-updates main\n' "$uri" "$suite"
    } > "$apt_dir/sources.list"
    apt_in_folder "$apt_dir" arm64 "$@"
}

# The arm64 packages and everything they depend on, unpacked into .deps/arm64-root, with a
# dpkg database of them (var/lib/dpkg) as an arm64 Debian with them installed has: the Debian
# package's dependencies are computed through it, and the package is installed into a copy
# of the root. Links that point at an absolute path are made relative, so they point into the
# root, not at the build machine's own folders.
fetch_arm64_root()
{
    local stamp
    stamp="$({ printf '%s\n' "${arm64_libraries[@]}"; echo "with its dpkg database"; } | cache_key)"
    if [ -f "$arm64_root/.complete" ] && [ "$(cat "$arm64_root/.complete")" = "$stamp" ]; then
        return
    fi
    log "fetching Debian's arm64 libraries"
    rm -rf "$arm64_root" "$deps_dir/apt-arm64/archives"
    arm64_apt update -qq
    arm64_apt install --download-only --no-install-recommends -y -qq "${arm64_libraries[@]}" > /dev/null
    mkdir -p "$arm64_root"
    local deb
    for deb in "$deps_dir"/apt-arm64/archives/*.deb; do
        dpkg-deb -x "$deb" "$arm64_root"
    done
    local link target
    while IFS= read -r -d '' link; do
        target="$(readlink "$link")"
        [[ "$target" == /* ]] || continue
        ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$arm64_root$target")" "$link"
    done < <(find "$arm64_root" -type l -print0)
    write_arm64_dpkg_database
    echo "$stamp" > "$arm64_root/.complete"
}

# The dpkg database of the unpacked packages: each one's control fields, marked installed, in
# status; its files in info/<package>.list, its symbols and shlibs files beside, named as dpkg
# names them (with the architecture for Multi-Arch: same packages).
write_arm64_dpkg_database()
{
    local db="$arm64_root/var/lib/dpkg" deb control name
    rm -rf "$db"
    mkdir -p "$db/info" "$db/updates"
    echo 1 > "$db/info/format"
    echo arm64 > "$db/arch"
    : > "$db/status"
    control="$(mktemp -d)"
    for deb in "$deps_dir"/apt-arm64/archives/*.deb; do
        rm -rf "$control"
        dpkg-deb -e "$deb" "$control"
        name="$(sed -n 's/^Package: //p' "$control/control")"
        ! grep -qx 'Multi-Arch: same' "$control/control" || name="$name:arm64"
        { grep -v '^$' "$control/control"; echo "Status: install ok installed"; echo; } >> "$db/status"
        for file in symbols shlibs; do
            [ ! -f "$control/$file" ] || cp "$control/$file" "$db/info/$name.$file"
        done
        # "drwxr-xr-x root/root 0 2023-01-01 00:00 ./usr/lib/" -> "/usr/lib"
        dpkg-deb -c "$deb" | sed -E -e 's/^([^ ]+ +){5}\.//' -e 's/ -> .*$//' -e 's|/$||' | grep -v '^$' > "$db/info/$name.list"
    done
    rm -rf "$control"
}

# Static, position-independent zlib, libpng and libjpeg for arm64, as build_linux_codecs makes
# them for x64, in .deps/linux-arm64.
build_arm64_codecs()
{
    if [ -f "$arm64_codecs_prefix/.complete" ]; then
        return
    fi
    fetch_image_library_sources
    local key
    key="$({ codec_build_key aarch64-linux-gnu-gcc build_arm64_codecs_from_sources; cat "$toolchain"; } | cache_key)"
    from_machine_cache "$arm64_codecs_prefix" "$key" build_arm64_codecs_from_sources
}

build_arm64_codecs_from_sources()
{
    log "cross-building static zlib, libpng and libjpeg for arm64"
    local work="$deps_dir/arm64-codecs-build"
    rm -rf "$arm64_codecs_prefix" "$work"
    mkdir -p "$work"
    cp -R "$image_sources/zlib" "$work/zlib"
    (cd "$work/zlib" && CC=aarch64-linux-gnu-gcc CFLAGS="-O2 -fPIC" ./configure --static --prefix="$arm64_codecs_prefix" > "$work/zlib.log" 2>&1 \
        && make -j"$(nproc)" install >> "$work/zlib.log" 2>&1) \
        || { tail -n 40 "$work/zlib.log"; log "building zlib failed"; exit 1; }
    build_cmake_library "$image_sources/libpng1.6" "$work/libpng" "$arm64_codecs_prefix" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_TOOLS=OFF -DPNG_EXECUTABLES=OFF -DPNG_ARM_NEON=off \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DZLIB_INCLUDE_DIR="$arm64_codecs_prefix/include" -DZLIB_LIBRARY="$arm64_codecs_prefix/lib/libz.a"
    # Without the SIMD code, as for x64: the plug-in decodes no JPEGs where speed matters.
    build_cmake_library "$image_sources/libjpeg-turbo" "$work/libjpeg" "$arm64_codecs_prefix" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON
    cp "$image_sources/libjpeg-turbo/jpegint.h" "$arm64_codecs_prefix/include/"
    rm -rf "$work"
    touch "$arm64_codecs_prefix/.complete"
}

mode="${1:-}"
install_packages "${packages[@]}" "${arm64_packages[@]}"
[ "$mode" != --packages-only ] || exit 0
prepare_juce
fetch_arm64_root
build_arm64_codecs
# The LV2's UI description is written by the framework's helper, which opens the editor to
# learn whether it can be resized: without a display it says it cannot.
ensure_display
configure_and_build "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DKRAVELL_BUILD_BENCHMARKS=OFF \
    -- Kravell_VST3 Kravell_LV2 Kravell_CLAP Kravell_Standalone KravellVst3Presets KravellTests KravellHostTests KravellClapTests \
       KravellClapPresetTests kravell-clap-crawl
