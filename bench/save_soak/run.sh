#!/usr/bin/env bash
# bench save_soak: 240 roast saves through the page's save path (bench/save_soak/save_soak.mjs) while database
# backends are terminated, crema-cloud is killed and restarted on the same port, and devices go offline; then
#   bench save_soak_lost: <n> (goal = 0)          roasts a client saved or queued that never got stored
#   bench save_soak_duplicated: <n> (goal = 0)    roasts stored more than once
#   # stock mismatches: <n>                        coffees or lots whose stock disagrees with their movement rows
# Starts a throwaway --fast cluster on loopback and removes everything it started. CREMA_BUILD_DIR picks the build
# (default: build/ at the repository root); SOAK_SAVES and SOAK_SEED change the run.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BIN=${CREMA_BUILD_DIR:-$ROOT/build}/bin
[[ -x $BIN/crema-cloud ]] || { echo "save_soak: $BIN/crema-cloud is missing" >&2; exit 1; }

# shellcheck source=SCRIPTDIR/../../tests/lib/cluster-and-cloud.sh
source "$ROOT/tests/lib/cluster-and-cloud.sh"
make_work save-soak cloud.log

start_cluster
: >"$WORK/cloud.log"
new_secret

SOAK_PG_DIR=$WORK/pg SOAK_PG_PORT=$PG_PORT SOAK_SECRET_FILE=$WORK/secret SOAK_LOG=$WORK/cloud.log SOAK_BIN=$BIN \
  node "$ROOT/bench/save_soak/save_soak.mjs"
