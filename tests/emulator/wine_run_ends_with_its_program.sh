#!/usr/bin/env bash
# The Wine wrappers' wine_run, with a launcher that stands for Wine: the
# program writes a line to each stream and leaves a process behind that
# holds both, as Wine's console host once in a while does. The run must end
# with the program (and a moment's copying), its lines passed on, and not
# wait for what is left behind.
set -euo pipefail
source "$1"
left=$(mktemp)
trap 'kill "$(cat "$left")" 2>/dev/null || true; rm -f "$left"' EXIT
wine_launcher=(bash -c 'echo out; echo err >&2; sleep 60 & echo $! > "$0"; exit 3' "$left")
started=$SECONDS
status=0
output=$( (wine_run program.exe) 2>&1 | cat) || status=$?
took=$((SECONDS - started))
[ "$took" -lt 30 ] || { echo "wine_run waited ${took} s for what the program left behind"; exit 1; }
for line in out err "program.exe ended with status 3"; do
  [[ $output == *"$line"* ]] || { echo "missing \"$line\" in: $output"; exit 1; }
done
