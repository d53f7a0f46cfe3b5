#!/usr/bin/env bash
# Runs the real Windows x86-64 dorvane.dll inside a Windows process under Wine and checks what a host sees.
#   cmake/cross/windows-x64-wine.sh      (from the repository root; installs what is missing when root)
set -euo pipefail

if [ ! -f CMakePresets.json ] || [ ! -f tests/windows/smoke_host.cpp ]; then
  echo "run this from the repository root" >&2
  exit 2
fi

packages=(g++-mingw-w64-x86-64-posix wine64 wine)
source cmake/ensure_packages.sh
ensure_packages "${packages[@]}"

echo "== dorvane.dll for Windows x86-64"
started=$SECONDS
cmake --preset windows-x64-mingw >/dev/null
cmake --build --preset windows-x64-mingw
dll=build/windows-x64-mingw/bin/dorvane.dll

out=build/windows-smoke
mkdir -p "$out"
echo "== smoke host"
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wold-style-cast \
  -Werror -static -I . -o "$out/smoke_host.exe" tests/windows/smoke_host.cpp

export WINEPREFIX="$PWD/$out/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

stop_server() { timeout -k 5 30 "$wineserver" -k >/dev/null 2>&1 || true; }
trap stop_server EXIT

echo "(built in $((SECONDS - started)) s)"
started=$SECONDS
echo "== Wine prefix $WINEPREFIX"
mkdir -p "$WINEPREFIX"
# The server and Wine's services start here with their streams detached, so none of them keeps a
# caller's pipe open; the smoke runs then reuse them instead of paying Wine's start-up each.
timeout -k 5 30 "$wineserver" -p </dev/null >/dev/null 2>&1
timeout -k 5 300 "$wine" wineboot --init </dev/null >/dev/null 2>&1

echo "(prefix ready in $((SECONDS - started)) s)"
started=$SECONDS
status=0
for version in 2019.02 2019.01; do
  echo "== smoke host at $version"
  timeout -k 5 120 "$wine" "$out/smoke_host.exe" "Z:$PWD/$dll" "$version" </dev/null || {
    code=$?
    echo "smoke host at $version failed (exit $code)" >&2
    status=1
  }
done
echo "(smoke runs took $((SECONDS - started)) s)"
exit $status
