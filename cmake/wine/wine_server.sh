# A persistent wineserver with Wine's services, shared by every program run
# through a wrapper (sourced by wine-x64.sh and wine-arm64.sh). The server
# and services start with their standard streams closed: started from inside
# a test they would hold the test runner's output pipe open until they exit.
# They stop by themselves when idle for five minutes, or on --stop.
#   wine_launcher=(COMMAND...)  runs a Wine program (wine64, wineserver64) by its absolute path
#   wine_dispatch LOCKFILE "$@"  the wrapper's own --start and --stop (exits);
#                                otherwise returns with the server up
#   wine_run PROGRAM [ARGS...]   runs a Windows program with that server (exits)
wine_idle_seconds=300

wine_dispatch() {
  local lock=$1
  shift
  case "${1:-}" in
    --stop) wine_stop_server; exit 0 ;;
    --start) wine_ensure_server "$lock"; exit 0 ;;
    "") echo "usage: ${0##*/} PROGRAM [ARGS...] | --start | --stop" >&2; exit 2 ;;
  esac
  wine_ensure_server "$lock"
}

# A failing program's status goes to standard error with the time it ran, so a
# test that fails without a word of its own still leaves its evidence (a
# crash's status is the low byte of its NTSTATUS: 5 for an access violation).
# The program writes into pipes of this script's, copied on to its own
# streams: Wine's console host (conhost.exe) inherits them, and once in a
# while outlives the program, which would hold the test runner's pipes open
# and the run waiting. What the program wrote is copied on for a moment more;
# then the copies end, whoever still holds their pipes.
wine_run() {
  local started=$SECONDS status=0 out err out_copy err_copy
  exec {out}> >(exec cat)
  out_copy=$!
  exec {err}> >(exec cat >&2)
  err_copy=$!
  "${wine_launcher[@]}" /usr/lib/wine/wine64 "$@" >&$out 2>&$err {out}>&- {err}>&- || status=$?
  exec {out}>&- {err}>&-
  local tenths=0
  while [ $tenths -lt 50 ] && { kill -0 $out_copy 2>/dev/null || kill -0 $err_copy 2>/dev/null; }; do
    sleep 0.1
    tenths=$((tenths + 1))
  done
  kill $out_copy $err_copy 2>/dev/null || true
  if [ $status -ne 0 ]; then
    echo "${0##*/}: ${1##*/} ended with status $status after $((SECONDS - started)) s" >&2
  fi
  exit $status
}

wine_ensure_server() {
  local lock=$1 status=0
  exec 9>"$lock"
  flock 9
  # 0: started now; 2: one is already running for this prefix.
  "${wine_launcher[@]}" /usr/lib/wine/wineserver64 -p$wine_idle_seconds </dev/null >/dev/null 2>&1 9>&- || status=$?
  if [ $status -eq 0 ]; then
    "${wine_launcher[@]}" /usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1 9>&- || status=$?
  elif [ $status -eq 2 ]; then
    status=0
  fi
  exec 9>&-
  if [ $status -ne 0 ]; then
    echo "${0##*/}: could not start the wineserver (status $status)" >&2
    exit 125
  fi
}

wine_stop_server() {
  "${wine_launcher[@]}" /usr/lib/wine/wineserver64 -k </dev/null >/dev/null 2>&1 || true
}
