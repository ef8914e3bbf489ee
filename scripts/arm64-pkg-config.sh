#!/usr/bin/env bash
# pkg-config for the arm64 build: the descriptions of the Debian 12 arm64 libraries in
# .deps/arm64-root only, with their paths inside that root.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arm64_root="$root/.deps/arm64-root"
export PKG_CONFIG_LIBDIR="$arm64_root/usr/lib/aarch64-linux-gnu/pkgconfig:$arm64_root/usr/share/pkgconfig"
export PKG_CONFIG_SYSROOT_DIR="$arm64_root"
unset PKG_CONFIG_PATH
exec pkg-config "$@"
