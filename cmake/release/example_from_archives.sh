#!/usr/bin/env bash
# Builds and tests examples/gauge-plugin, a plug-in written from hostsim's
# guide, against the unpacked archives alone: the Linux x86-64 one, and the
# Windows x64 one with the toolchain file the archive ships (its tests under
# Wine). Nothing of the sources but the example itself is used.
#   cmake/release/example_from_archives.sh LINUX_PREFIX WINDOWS_PREFIX WORK JOBS
# (run from the repository root by archives.sh, with its Wine server running).
set -euo pipefail
linux=$1 windows=$2 work=$3 jobs=$4
example=$PWD/examples/gauge-plugin

echo "== the Gauge example against the Linux x86-64 archive"
cmake -S "$example" -B "$work/gauge-linux" -G Ninja -DCMAKE_PREFIX_PATH="$linux" >/dev/null
cmake --build "$work/gauge-linux" -j "$jobs" >/dev/null
ctest --test-dir "$work/gauge-linux" -j "$jobs" --output-on-failure | grep 'tests passed' | sed 's/^/  /'

# A Windows program under Wine: the emulator an author writes for the toolchain file.
runner=$work/wine-run.sh
cat >"$runner" <<RUNNER
#!/bin/sh
# The Wine prefix whose server archives.sh started; no Mono or Gecko prompts, no winedbg.
export WINEPREFIX="${WINE_X64_PREFIX:-$PWD/build/wine-x64/prefix}" WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
exec /usr/lib/wine/wine64 "\$@"
RUNNER
chmod +x "$runner"

echo "== the Gauge example against the Windows x64 archive and its toolchain file, under Wine"
cmake -S "$example" -B "$work/gauge-windows" -G Ninja -DCMAKE_PREFIX_PATH="$windows" \
      -DCMAKE_TOOLCHAIN_FILE="$windows/share/hostsim/windows-x64-mingw.cmake" \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$runner" >/dev/null
cmake --build "$work/gauge-windows" -j "$jobs" >/dev/null
ctest --test-dir "$work/gauge-windows" -j 2 --output-on-failure --repeat until-pass:2 >"$work/gauge-windows.log" 2>&1 ||
  { cat "$work/gauge-windows.log"; exit 1; }
grep 'tests passed' "$work/gauge-windows.log" | sed 's/^/  /'
rm -rf "$work/gauge-linux" "$work/gauge-windows" "$work/gauge-windows.log" "$runner"
