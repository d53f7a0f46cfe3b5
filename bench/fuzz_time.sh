#!/bin/sh
# Times hostsim --fuzz over every member of the plug-in on two processors,
# against the goal of 60 seconds for 1000 calls per member. Build first, optimised:
#   cmake --preset bench && cmake --build --preset bench --target hostsim dorvane
#   bench/fuzz_time.sh [--cpus LIST] [BUILD_FOLDER] [CALLS_PER_MEMBER]
# The processors are --cpus (taskset's list: 4,5) or else the two least busy
# of those the caller may run on, as bench/sweep_speed.py chooses them.
set -eu
cpus=""
if [ "${1:-}" = --cpus ]; then
  cpus=$2
  shift 2
fi
build=${1:-build/bench}
calls=${2:-1000}
goal_seconds=60
hostsim="$build/bin/hostsim"
plugin="$build/libdorvane.so"
for file in "$hostsim" "$plugin"; do
  [ -e "$file" ] || { echo "fuzz_time.sh: no $file; build $build first" >&2; exit 2; }
done
[ -n "$cpus" ] || cpus=$(python3 "$(dirname "$0")/sweep_speed.py" --print-cpus)
output=$(mktemp)
trap 'rm -f "$output"' EXIT
start=$(date +%s.%N)
status=0
taskset -c "$cpus" "$hostsim" --fuzz "$calls" --seed 1 "$plugin" >"$output" || status=$?
end=$(date +%s.%N)
head -n 1 "$output"
seconds=$(echo "$end - $start" | bc)
echo "fuzz/$calls-per-member/2-cores: $seconds s on processors $cpus (goal: at most $goal_seconds s for 1000 per member), exit $status"
[ "$status" -eq 0 ]
