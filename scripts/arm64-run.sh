#!/usr/bin/env bash
# Runs a 64-bit ARM Linux program under qemu-user, with the Debian 12 arm64 libraries that
# build-arm64.sh unpacks into .deps/arm64-root as its system: arm64-run.sh PROGRAM [ARGS...]
# Used by the arm64 build (its manifest helpers) and its tests; it relies on no binfmt set-up.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec qemu-aarch64-static -L "$root/.deps/arm64-root" "$@"
