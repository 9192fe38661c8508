#!/usr/bin/env bash
# bench public_file_rss_growth: how much crema-cloud's peak resident memory grows while it sends one 256 MiB public
# file to a client reading at 64 MiB/s (the file is streamed from disk, so it should not grow with the file).
# A throwaway --fast cluster and storage folder, removed at the end. CREMA_BUILD_DIR picks the build.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BIN=${CREMA_BUILD_DIR:-$ROOT/build}/bin
WORK=$(mktemp -d "${TMPDIR:-/tmp}/crema-bench-file.XXXXXX")
chmod 0755 "$WORK"
SERVER_PID=
cleanup() {
  [[ -n $SERVER_PID ]] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  "$ROOT/db/cluster.sh" stop "$WORK/pg" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in 1 2 3 4 5; do
  PORT=$((20000 + RANDOM % 40000))
  port_free "$PORT" && "$ROOT/db/cluster.sh" start "$WORK/pg" "$PORT" --fast >/dev/null && break
done
"$ROOT/db/cluster.sh" migrate "$WORK/pg" "$PORT" crema >/dev/null

head -c 48 /dev/urandom | base64 | tr -d '\n=' >"$WORK/secret"
mkdir -p "$WORK/storage/downloads"
truncate -s 256M "$WORK/storage/downloads/CremaLog.zip"
"$BIN/crema-cloud" --db "host=127.0.0.1 port=$PORT user=authenticator dbname=crema" \
  --jwt-secret-file "$WORK/secret" --storage-root "$WORK/storage" --listen 127.0.0.1 --port 0 \
  >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 1 300); do
  grep -q 'listening on' "$WORK/server.log" && break
  sleep 0.1
done
URL=$(sed -n 's/.*listening on \(http:[^ ]*\).*/\1/p' "$WORK/server.log")
[[ -n $URL ]] || { cat "$WORK/server.log" >&2; exit 1; }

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
