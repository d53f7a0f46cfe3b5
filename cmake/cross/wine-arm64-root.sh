#!/usr/bin/env bash
# Builds a private arm64 root holding Debian's arm64 Wine (apt on its own state,
# packages unpacked with dpkg-deb, no maintainer scripts) and its Wine prefix,
# for running ARM64 Windows programs under qemu. Cached in build/wine-arm64,
# keyed by the exact packages it is made of.
#   cmake/cross/wine-arm64-root.sh       (from anywhere; installs what is missing when root)
set -euo pipefail
cd "$(dirname "$0")/../.."

dir=$PWD/build/wine-arm64
root=$dir/root
apt=$dir/apt
stamp=$root/.packages

source cmake/ensure_packages.sh
source cmake/cross/private_apt.sh
ensure_packages qemu-user-static binfmt-support dpkg apt util-linux
cmake/cross/binfmt-aarch64.sh
if [ "$(id -u)" -ne 0 ]; then
  echo "the arm64 Wine root needs root (chroot and mount namespaces)" >&2
  exit 1
fi

private_apt "$apt" deb arm64
export APT_CONFIG=$apt/apt.conf
apt-get update -qq
# Wine and libc-bin, whose C.UTF-8 locale Wine needs to read a command line
# outside ASCII (the wrapper runs programs in it).
packages=(wine64 libwine libc-bin)
# The key: every package file the root is made of, with its version.
key=$(apt-get install --print-uris -qq -y "${packages[@]}" | sed -n "s/^'[^']*' \([^ ]*\.deb\) .*/\1/p" | sort)
if [ -z "$key" ]; then
  echo "no arm64 Wine packages found" >&2
  exit 1
fi
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
  echo "reusing the arm64 Wine root in $root ($(grep -m1 '^wine64_' "$stamp"))"
  exit 0
fi

started=$SECONDS
rm -rf "$root"
apt-get install --download-only -qq -y "${packages[@]}" >/dev/null
mkdir -p "$root"
for deb in "$apt"/cache/archives/*.deb; do dpkg-deb -x "$deb" "$root"; done
# Debian's wineserver is a shell script naming the machine's own server by its
# absolute path; inside the root the arm64 server itself must answer.
ln -sf wineserver64 "$root/usr/lib/wine/wineserver"
mkdir -p "$root/proc" "$root/dev" "$root/tmp" "$root/root"
chmod 1777 "$root/tmp"
rm -rf "$apt/cache/archives"/*.deb

# The prefix, made once with the root; a missing 32-bit part is reported and harmless.
export WINE_ARM64_ROOT=$root
timeout -k 5 600 cmake/wine/wine-arm64.sh --start </dev/null >"$dir/wineboot.log" 2>&1 || {
  tail -n 20 "$dir/wineboot.log" >&2
  echo "wineboot in the arm64 root failed" >&2
  exit 1
}
cmake/wine/wine-arm64.sh --stop
printf '%s\n' "$key" >"$stamp"
echo "arm64 Wine root ready in $((SECONDS - started)) s: $root"
