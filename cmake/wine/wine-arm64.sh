#!/usr/bin/env bash
# Runs an ARM64 Windows program under Debian's arm64 Wine, inside the private
# arm64 root of cmake/cross/wine-arm64-root.sh, through qemu by binfmt_misc;
# usable as a CMake CMAKE_CROSSCOMPILING_EMULATOR. Each run gets its own mount
# namespace with /proc, /dev and this checkout bound in at the same path, so
# Z:<path> names the same file inside the root and out.
#   wine-arm64.sh PROGRAM [ARGS...]   exit status is the program's (a Windows
#                                     program, or an arm64 Linux one, run as is)
#   wine-arm64.sh --start | --stop     the persistent server and services
# WINE_ARM64_ROOT overrides the root (default build/wine-arm64/root).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_server.sh"

shared=$(cd "$here/../.." && pwd)
root=${WINE_ARM64_ROOT:-$shared/build/wine-arm64/root}
if [ ! -x "$root/usr/lib/wine/wine64" ]; then
  echo "${0##*/}: no arm64 Wine in $root; run cmake/cross/wine-arm64-root.sh" >&2
  exit 125
fi
mkdir -p "$root$shared" "$root/root/prefix"

# The root has no shell: the working directory is set by unshare, and the
# environment is what Wine needs, nothing of the caller's cross settings.
# G_SLICE=always-malloc is for qemu-user, which runs every arm64 program here
# and keeps its own memory in GLib's slice allocator. That allocator has no
# fork handling: when a thread forks while another holds the allocator's lock
# (hostsim --matrix ends threads while siblings fork), the child inherits the
# lock held, and Wine's intermediate fork child then blocks in qemu for ever.
# That hung 6 of 100 matrix runs; with the setting, 0 of 200.
# tests/emulator/fork_and_thread_churn.cpp is the pattern in small: 2 forking
# and 2 thread-churning threads hang under qemu without it, never natively.
# GoogleTest's own settings (GTEST_*: the shards a test runs) pass through.
wd=$PWD
case "$wd/" in "$shared"/*) ;; *) wd=/ ;; esac
gtest_settings=()
for name in $(compgen -e); do
  case "$name" in GTEST_*) gtest_settings+=("$name=${!name}") ;; esac
done
in_root() {
  # LC_ALL: Wine turns the Unix command line into the program's UTF-16 one in
  # the locale's character set, and a C locale strips every non-ASCII argument.
  env -i PATH=/usr/bin:/bin HOME=/root WINEPREFIX=/root/prefix WINEDEBUG=-all LC_ALL=C.UTF-8 G_SLICE=always-malloc \
    "${gtest_settings[@]}" \
    WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d" \
    unshare -m --propagation private /bin/bash -c '
      root=$1 shared=$2 wd=$3; shift 3
      mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" &&
        mount --bind "$shared" "$root$shared" || exit 125
      exec unshare --root="$root" --wd="$wd" "$@"' bash "$root" "$shared" "$wd" "$@"
}
wine_launcher=(in_root)

wine_dispatch "$root/../server.lock" "$@"
# An arm64 Linux program runs in the root as it is, with the environment Wine
# gets: so the wrapper's own test (tests/emulator/) checks what Wine runs under.
# (The NUL bytes of a PE header are dropped before the shell sees them: it warns of each.)
if [ "$(head -c 4 "$1" 2>/dev/null | tr -d '\0')" = $'\x7fELF' ]; then
  in_root "$@"
  exit
fi
wine_run "$@"
