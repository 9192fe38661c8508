#!/usr/bin/env bash
# bench signin_vs_hash: a throwaway --fast cluster, crema-cloud as shipped on a free loopback port, then
# crema-accounts-bench (password sign-ins against bare Argon2id verifications, interleaved). Prints
#   bench signin_vs_hash: <ratio> x (goal <= 1.15)
# and removes everything it started. CREMA_BUILD_DIR picks the build (default: build/ at the repository root).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BIN=${CREMA_BUILD_DIR:-$ROOT/build}/bin
ROUNDS=${ROUNDS:-40}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/crema-bench-accounts.XXXXXX")
chmod 0755 "$WORK"
SERVER_PID=
cleanup() {
  [[ -n $SERVER_PID ]] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  "$ROOT/db/cluster.sh" stop "$WORK/pg" >/dev/null 2>&1 || true
  [[ -n ${KEEP_LOG:-} ]] && cp "$WORK/server.log" "$KEEP_LOG"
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
"$BIN/crema-cloud" --db "host=127.0.0.1 port=$PORT user=authenticator dbname=crema" \
  --jwt-secret-file "$WORK/secret" --web-url http://127.0.0.1:5173 --storage-root "$WORK/storage" \
  --listen 127.0.0.1 --port 0 >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 1 300); do
  grep -q 'listening on' "$WORK/server.log" && break
  sleep 0.1
done
URL=$(sed -n 's/.*listening on \(http:[^ ]*\).*/\1/p' "$WORK/server.log")
[[ -n $URL ]] || { cat "$WORK/server.log" >&2; exit 1; }

# The anon key, as `crema-cloud anon-key` makes it: HS256 {"role":"anon","iss":"crema-cloud",...}.
b64url() { base64 | tr -d '\n=' | tr '+/' '-_'; }
NOW=$(date +%s)
INPUT="$(printf '{"alg":"HS256","typ":"JWT"}' | b64url).$(printf '{"role":"anon","iss":"crema-cloud","iat":%d,"exp":%d}' \
  "$NOW" $((NOW + 3600)) | b64url)"
SIG=$(printf '%s' "$INPUT" | openssl dgst -sha256 -hmac "$(cat "$WORK/secret")" -binary | b64url)

"$BIN/crema-accounts-bench" --port "${URL##*:}" --apikey "$INPUT.$SIG" --rounds "$ROUNDS"
