#!/bin/sh
# Times hostsim over every member of the plug-in on two processors, in one of
# two modes. Build first, optimised:
#   cmake --preset bench && cmake --build --preset bench --target hostsim dorvane
#   bench/hostsim_time.sh fuzz [--cpus LIST] [BUILD_FOLDER] [CALLS_PER_MEMBER]
#   bench/hostsim_time.sh threads [--cpus LIST] [BUILD_FOLDER] [ROUNDS]
# fuzz: --fuzz CALLS_PER_MEMBER (1000), against the goal of 60 seconds for
# 1000 calls per member.
# threads: --threads 16, each member's plain call (--fuzz 1 adds one drawn
# call) made on 16 threads at once, ROUNDS (20) rounds on one shared instance
# and on one instance per thread.
# The processors are --cpus (taskset's list: 4,5) or else the two least busy
# of those the caller may run on, as bench/sweep_speed.py chooses them.
set -eu
usage="usage: bench/hostsim_time.sh fuzz|threads [--cpus LIST] [BUILD_FOLDER] [COUNT]"
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
mode=$1
shift
case $mode in
  fuzz | threads) ;;
  *) echo "hostsim_time.sh: no mode $mode; $usage" >&2; exit 2 ;;
esac
cpus=""
if [ "${1:-}" = --cpus ]; then
  cpus=$2
  shift 2
fi
build=${1:-build/bench}
hostsim="$build/bin/hostsim"
plugin="$build/libdorvane.so"
for file in "$hostsim" "$plugin"; do
  [ -e "$file" ] || { echo "hostsim_time.sh: no $file; build $build first" >&2; exit 2; }
done
[ -n "$cpus" ] || cpus=$(python3 "$(dirname "$0")/sweep_speed.py" --print-cpus)
if [ "$mode" = fuzz ]; then
  calls=${2:-1000}
  set -- --fuzz "$calls" --seed 1
  figure="fuzz/$calls-per-member/2-cores"
  goal=" (goal: at most 60 s for 1000 per member)"
else
  rounds=${2:-20}
  set -- --fuzz 1 --threads 16 --repeat "$rounds"
  figure="threads/16-threads-$rounds-rounds/2-cores"
  goal=""
fi
output=$(mktemp)
trap 'rm -f "$output"' EXIT
start=$(date +%s.%N)
status=0
taskset -c "$cpus" "$hostsim" "$@" "$plugin" >"$output" || status=$?
end=$(date +%s.%N)
head -n 1 "$output"
seconds=$(echo "$end - $start" | bc)
echo "$figure: $seconds s on processors $cpus$goal, exit $status"
[ "$status" -eq 0 ]
