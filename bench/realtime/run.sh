#!/usr/bin/env bash
# bench realtime: 2,000 viewers on one "live:" channel and one sender at 4 messages/s of a 1 KB live-share tick for
# 60 s, against crema-cloud (Phoenix vsn 2.0.0, on a throwaway --fast cluster) and then against realtime-baseline, a
# bare Beast fan-out server, under the same load from realtime-loadgen. Both servers run 2 I/O threads. Prints
#   bench realtime_delivery: <ratio> (goal >= 1.000 with 0 disconnects)
#   bench realtime_p99_ratio: <x> x (goal <= 1.5)        p99 send-to-receive latency, crema-cloud ÷ baseline
#   bench realtime_kb_per_conn: <x> KB (goal <= 40)      crema-cloud RSS growth ÷ connections
# and removes everything it started. CREMA_BUILD_DIR picks the build (default: build/ at the repository root);
# RT_VIEWERS, RT_SECONDS, RT_RATE change the load.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BIN=${CREMA_BUILD_DIR:-$ROOT/build}/bin
VIEWERS=${RT_VIEWERS:-2000}
SECONDS_=${RT_SECONDS:-60}
RATE=${RT_RATE:-4}

# Each side holds one descriptor per connection.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
(($(ulimit -n) > VIEWERS + 200)) || { echo "realtime bench: ulimit -n $(ulimit -n) is too low" >&2; exit 1; }

# shellcheck source=SCRIPTDIR/../../tests/lib/cluster-and-cloud.sh
source "$ROOT/tests/lib/cluster-and-cloud.sh"
make_work realtime server.log

value() { sed -n "s/^$1=//p" "$2"; }

start_cluster
new_secret
ANON=$("$BIN/crema-cloud" anon-key --jwt-secret-file "$WORK/secret")

start_cloud "$WORK/server.log" --realtime-connections-per-address $((VIEWERS + 100)) --pool-size 2
PORT=${URL##*:}
"$BIN/realtime-loadgen" --port "$PORT" --mode phoenix --apikey "$ANON" --viewers "$VIEWERS" --rate "$RATE" \
  --seconds "$SECONDS_" --threads 2 --server-pid "$SERVER_PID" >"$WORK/crema.txt"
DROPPED=$(grep -c 'realtime #.* dropped' "$WORK/server.log" || true)
stop_server

BASE_PORT=$(free_port)
"$BIN/realtime-baseline" "$BASE_PORT" 2 >"$WORK/baseline.log" 2>&1 &
SERVER_PID=$!
wait_for 'listening on' "$WORK/baseline.log"
"$BIN/realtime-loadgen" --port "$BASE_PORT" --mode raw --viewers "$VIEWERS" --rate "$RATE" --seconds "$SECONDS_" \
  --threads 2 --server-pid "$SERVER_PID" >"$WORK/baseline.txt"
stop_server

C=$WORK/crema.txt
B=$WORK/baseline.txt
echo "# $VIEWERS viewers + 1 sender, $RATE msg/s of 1 KB for $SECONDS_ s; crema-cloud: delivered $(value delivered "$C")" \
  "of $(value expected "$C"), $(value disconnects "$C") disconnects, $DROPPED dropped by the server," \
  "p50 $(value p50_us "$C") us, p99 $(value p99_us "$C") us, RSS +$(value rss_growth_kb "$C") KB"
echo "# baseline: delivered $(value delivered "$B") of $(value expected "$B"), $(value disconnects "$B") disconnects," \
  "p50 $(value p50_us "$B") us, p99 $(value p99_us "$B") us, RSS +$(value rss_growth_kb "$B") KB"
awk -v d="$(value delivered "$C")" -v e="$(value expected "$C")" -v x="$(value disconnects "$C")" \
  -v cp="$(value p99_us "$C")" -v bp="$(value p99_us "$B")" -v g="$(value rss_growth_kb "$C")" \
  -v n="$(value connections "$C")" 'BEGIN {
    printf "bench realtime_delivery: %.3f ratio, %d disconnects (goal >= 1.000 with 0 disconnects)\n", (e > 0 ? d / e : 0), x
    printf "bench realtime_p99_ratio: %.2f x (goal <= 1.5)\n", (bp > 0 ? cp / bp : 0)
    printf "bench realtime_kb_per_conn: %.1f KB (goal <= 40)\n", (n > 0 ? g / n : 0)
  }'
