#!/bin/sh
# Times hostsim --fuzz over every member of the plug-in on two cores, against
# the goal of 60 seconds for 1000 calls per member. Build first, optimised:
#   cmake --preset bench && cmake --build --preset bench --target hostsim dorvane
#   bench/fuzz_time.sh [BUILD_FOLDER] [CALLS_PER_MEMBER]
set -eu
build=${1:-build/bench}
calls=${2:-1000}
goal_seconds=60
hostsim="$build/bin/hostsim"
plugin="$build/libdorvane.so"
for file in "$hostsim" "$plugin"; do
  [ -e "$file" ] || { echo "fuzz_time.sh: no $file; build $build first" >&2; exit 2; }
done
start=$(date +%s.%N)
status=0
taskset -c 0,1 "$hostsim" --fuzz "$calls" --seed 1 "$plugin" >/tmp/fuzz_time.$$ || status=$?
end=$(date +%s.%N)
head -n 1 /tmp/fuzz_time.$$
rm -f /tmp/fuzz_time.$$
seconds=$(echo "$end - $start" | bc)
echo "fuzz/$calls-per-member/2-cores: $seconds s (goal: at most $goal_seconds s for 1000 per member), exit $status"
[ "$status" -eq 0 ]
