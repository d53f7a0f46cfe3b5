#!/usr/bin/env bash
# Makes the kernel start aarch64 programs through qemu (binfmt_misc), so an
# aarch64 program under test can start other aarch64 programs, also inside a
# chroot: the registration must carry the F flag (interpreter opened once).
#   cmake/cross/binfmt-aarch64.sh        (installs and registers when root)
set -euo pipefail
cd "$(dirname "$0")/../.."

entry=/proc/sys/fs/binfmt_misc/qemu-aarch64
registered() { [ -f "$entry" ] && grep -qx enabled "$entry" && grep -q '^flags: .*F' "$entry"; }
registered && exit 0

source cmake/ensure_packages.sh
ensure_packages qemu-user-static binfmt-support

if [ "$(id -u)" -ne 0 ]; then
  echo "aarch64 binfmt_misc entry with the F flag missing; as root run: $0" >&2
  exit 1
fi
if [ ! -f /proc/sys/fs/binfmt_misc/register ]; then
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
fi
update-binfmts --enable qemu-aarch64 >/dev/null 2>&1 || true
if ! registered; then
  echo "binfmt_misc: $entry is not enabled with the F flag:" >&2
  cat "$entry" >&2 2>/dev/null || true
  exit 1
fi
echo "binfmt_misc: aarch64 programs start through $(sed -n 's/^interpreter //p' "$entry")"
