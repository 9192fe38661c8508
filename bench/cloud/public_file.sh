#!/usr/bin/env bash
# bench public_file_rss_growth: how much crema-cloud's peak resident memory grows while it sends one 256 MiB public
# file to a client reading at 64 MiB/s (the file is streamed from disk, so it should not grow with the file).
# A throwaway --fast cluster and storage folder, removed at the end. CREMA_BUILD_DIR picks the build.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BIN=${CREMA_BUILD_DIR:-$ROOT/build}/bin
# shellcheck source=SCRIPTDIR/../../tests/lib/cluster-and-cloud.sh
source "$ROOT/tests/lib/cluster-and-cloud.sh"
make_work file

start_cluster
new_secret
mkdir -p "$WORK/storage/downloads"
truncate -s 256M "$WORK/storage/downloads/CremaLog.zip"
start_cloud "$WORK/server.log" --storage-root "$WORK/storage"

kib() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$SERVER_PID/status"; }
# The start-up peak lies above what a running server holds, so the resident size is sampled during the transfer.
before=$(kib VmRSS)
peak=$before
curl -sS --limit-rate 64M -o /dev/null -w '%{size_download}' "$URL/storage/v1/object/public/downloads/CremaLog.zip" \
  >"$WORK/size" &
CURL_PID=$!
while kill -0 "$CURL_PID" 2>/dev/null; do
  now=$(kib VmRSS)
  ((now > peak)) && peak=$now
  sleep 0.05
done
wait "$CURL_PID"
size=$(cat "$WORK/size")
[[ $size == $((256 * 1024 * 1024)) ]] || { echo "bench public_file: got $size bytes" >&2; exit 1; }
echo "# resident before ${before} KiB, highest while sending ${peak} KiB, ${size} bytes sent"
awk -v b="$before" -v p="$peak" 'BEGIN { printf "bench public_file_rss_growth: %.1f MiB (goal <= 16)\n", (p - b) / 1024 }'
