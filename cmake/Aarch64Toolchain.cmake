# Cross-compiles for 64-bit ARM Linux (arm64) with Debian's aarch64 GCC, against the Debian 12
# arm64 packages that scripts/build-arm64.sh unpacks into .deps/arm64-root (never installed):
# the compiler takes that folder as its system root, so headers, the C and C++ libraries and
# every library linked come from the same arm64 Debian. The system's own set-up is left as it is.
set (CMAKE_SYSTEM_NAME Linux)
set (CMAKE_SYSTEM_PROCESSOR aarch64)

set (CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set (CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

get_filename_component (kravell_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set (KRAVELL_ARM64_ROOT "${kravell_root}/.deps/arm64-root")
if (NOT EXISTS "${KRAVELL_ARM64_ROOT}/usr/include/aarch64-linux-gnu/bits/libc-header-start.h")
    message (FATAL_ERROR "the arm64 libraries are not in ${KRAVELL_ARM64_ROOT}; run ./scripts/build-arm64.sh")
endif ()

set (CMAKE_SYSROOT "${KRAVELL_ARM64_ROOT}")
set (CMAKE_FIND_ROOT_PATH "${KRAVELL_ARM64_ROOT}")
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config (the framework finds freetype, fontconfig and ALSA with it) reads the arm64 root's
# descriptions only, through a wrapper: the framework's own build tool, configured for this
# machine from here, must not see them.
set (PKG_CONFIG_EXECUTABLE "${kravell_root}/scripts/arm64-pkg-config.sh" CACHE FILEPATH "pkg-config for the arm64 libraries")

# Multiply-adds are fused only where the code asks for them, as on x86-64: GCC would otherwise
# fuse any it finds on ARM, and the detector must stay bit-identical to its plain formulas.
set (CMAKE_C_FLAGS_INIT "-ffp-contract=off")
set (CMAKE_CXX_FLAGS_INIT "-ffp-contract=off")

# Programs built here run under qemu-user with the arm64 root as their system (the framework's
# manifest helpers during the build, the tests). Nothing relies on the kernel's binfmt set-up.
set (CMAKE_CROSSCOMPILING_EMULATOR "${kravell_root}/scripts/arm64-run.sh")
