#!/usr/bin/env bash
# Idle cost of the running program: CPU share and resident memory while the main window is open, the
# device watcher ("adb track-devices") runs and no device is attached.
#
#   xvfb-run -a -s '-screen 0 1024x768x24' bench/ui_idle_usage.sh build/src/bridgewick
#
# The program gets a private run directory and a private adb server port, so it meets no other adb server;
# at the end it is ended by its id and the adb server on that port is told to stop.
set -euo pipefail

bin=${1:?usage: ui_idle_usage.sh PATH/TO/bridgewick}
settle=${SETTLE_SECONDS:-10}
sample=${SAMPLE_SECONDS:-30}

run_dir=$(mktemp -d)
port=$((20000 + RANDOM % 20000))
export BRIDGEWICK_RUN_DIR=$run_dir ANDROID_ADB_SERVER_PORT=$port

"$bin" >/dev/null 2>&1 &
pid=$!
cleanup() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -x "$run_dir/ADB/adb" ] && "$run_dir/ADB/adb" kill-server >/dev/null 2>&1 || true
  rm -rf "$run_dir"
}
trap cleanup EXIT

sleep "$settle"
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
children=$(pgrep -P "$pid" || true)
t0=$(ticks "$pid")
declare -A c0
for c in $children; do c0[$c]=$(ticks "$c" 2>/dev/null || echo 0); done
sleep "$sample"
t1=$(ticks "$pid")
rss_kib=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")

echo "program: pid $pid, idle ${sample}s after ${settle}s"
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$sample" 'BEGIN { printf "  cpu: %.2f %% of one core\n", 100 * d / hz / s }'
awk -v k="$rss_kib" 'BEGIN { printf "  resident memory: %.1f MiB\n", k / 1024 }'
for c in $children; do
  [ -r "/proc/$c/stat" ] || continue
  d=$(( $(ticks "$c") - ${c0[$c]:-0} ))
  args=$(tr '\0' ' ' < "/proc/$c/cmdline")
  awk -v d="$d" -v hz="$hz" -v s="$sample" -v a="$args" 'BEGIN { printf "  child %s: cpu %.2f %%\n", a, 100 * d / hz / s }'
done
