#!/usr/bin/env bash
# bench signin_vs_hash: a throwaway --fast cluster, crema-cloud as shipped on a free loopback port, then
# crema-accounts-bench (password sign-ins against bare Argon2id verifications, interleaved). Prints
#   bench signin_vs_hash: <ratio> x (goal <= 1.15)
# and removes everything it started. CREMA_BUILD_DIR picks the build (default: build/ at the repository root).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BIN=${CREMA_BUILD_DIR:-$ROOT/build}/bin
ROUNDS=${ROUNDS:-40}

# shellcheck source=SCRIPTDIR/../../tests/lib/cluster-and-cloud.sh
source "$ROOT/tests/lib/cluster-and-cloud.sh"
make_work accounts server.log

start_cluster
new_secret
mkdir -p "$WORK/storage/downloads"
start_cloud "$WORK/server.log" --web-url http://127.0.0.1:5173 --storage-root "$WORK/storage"

# The anon key, as `crema-cloud anon-key` makes it: HS256 {"role":"anon","iss":"crema-cloud",...}.
b64url() { base64 | tr -d '\n=' | tr '+/' '-_'; }
NOW=$(date +%s)
INPUT="$(printf '{"alg":"HS256","typ":"JWT"}' | b64url).$(printf '{"role":"anon","iss":"crema-cloud","iat":%d,"exp":%d}' \
  "$NOW" $((NOW + 3600)) | b64url)"
SIG=$(printf '%s' "$INPUT" | openssl dgst -sha256 -hmac "$(cat "$WORK/secret")" -binary | b64url)

"$BIN/crema-accounts-bench" --port "${URL##*:}" --apikey "$INPUT.$SIG" --rounds "$ROUNDS"
