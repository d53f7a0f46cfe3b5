#!/usr/bin/env bash
# Runs an x86-64 Windows program under Debian's Wine, as a CMake
# CMAKE_CROSSCOMPILING_EMULATOR. The prefix is WINE_X64_PREFIX, by default
# build/wine-x64/prefix in this checkout.
#   wine-x64.sh PROGRAM [ARGS...]   exit status is the program's
#   wine-x64.sh --start | --stop     the persistent server and services
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_server.sh"

export WINEPREFIX=${WINE_X64_PREFIX:-$here/../../build/wine-x64/prefix}
export WINEDEBUG=-all
# Wine turns the Unix command line into the program's UTF-16 one in the locale's
# character set: a C locale would strip every non-ASCII argument.
export LC_ALL=C.UTF-8
# No Mono or Gecko installer prompts, and a crash ends the process instead of starting winedbg.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
mkdir -p "$WINEPREFIX"
wine_launcher=(env)

wine_dispatch "$WINEPREFIX/../server.lock" "$@"
wine_run "$@"
