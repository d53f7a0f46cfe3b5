# Linux aarch64 with Debian's cross GCC; the tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The cross C library lives under /usr/aarch64-linux-gnu; Debian's multiarch
# arm64 packages (libffi, ICU) live under / in lib/aarch64-linux-gnu, which
# the detected library architecture selects.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# pkg-config must see only the arm64 .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# aarch64 programs start through qemu by binfmt_misc
# (cmake/cross/binfmt-aarch64.sh), the tests and the hostsim children they
# start alike; that qemu finds the cross libc by QEMU_LD_PREFIX. The multiarch
# packages bring a second, newer arm64 libc into /lib/aarch64-linux-gnu, which
# the cross loader would otherwise pick up; that mix hangs at the first
# thread, so the cross libc is put first. G_SLICE=always-malloc keeps qemu's
# own allocator from hanging a child forked beside thread churn (hostsim's
# workers; cmake/wine/wine-arm64.sh says why).
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env;QEMU_LD_PREFIX=/usr/aarch64-linux-gnu;LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib;G_SLICE=always-malloc)

# No arm64 GoogleTest package exists: build it from source inside the project.
set(CMAKE_PROJECT_dorvane_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/cross/googletest.cmake)
