#!/bin/sh
# Times hostsim --threads 16 over every member of the plug-in on two
# processors: each member's plain call (--fuzz 1 adds one drawn call) made on
# 16 threads at once, --repeat rounds on one shared instance and on one
# instance per thread. Build first, optimised:
#   cmake --preset bench && cmake --build --preset bench --target hostsim dorvane
#   bench/threads_time.sh [--cpus LIST] [BUILD_FOLDER] [ROUNDS]
# The processors are --cpus (taskset's list: 4,5) or else the two least busy
# of those the caller may run on, as bench/sweep_speed.py chooses them.
set -eu
cpus=""
if [ "${1:-}" = --cpus ]; then
  cpus=$2
  shift 2
fi
build=${1:-build/bench}
rounds=${2:-20}
hostsim="$build/bin/hostsim"
plugin="$build/libdorvane.so"
for file in "$hostsim" "$plugin"; do
  [ -e "$file" ] || { echo "threads_time.sh: no $file; build $build first" >&2; exit 2; }
done
[ -n "$cpus" ] || cpus=$(python3 "$(dirname "$0")/sweep_speed.py" --print-cpus)
output=$(mktemp)
trap 'rm -f "$output"' EXIT
start=$(date +%s.%N)
status=0
taskset -c "$cpus" "$hostsim" --fuzz 1 --threads 16 --repeat "$rounds" "$plugin" >"$output" || status=$?
end=$(date +%s.%N)
head -n 1 "$output"
seconds=$(echo "$end - $start" | bc)
echo "threads/16-threads-$rounds-rounds/2-cores: $seconds s on processors $cpus, exit $status"
[ "$status" -eq 0 ]
