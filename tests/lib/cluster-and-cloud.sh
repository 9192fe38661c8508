# shellcheck shell=bash
# Sourced by the shell benchmarks: a free loopback port, a throwaway --fast cluster in $WORK/pg with the database
# "crema" migrated, and crema-cloud on it with its output in a file. The caller sets ROOT (the repository), BIN (the
# build's bin folder) and WORK (a folder it removes), and calls stop_server and stop_cluster in its clean-up.

# A port that was free on 127.0.0.1 a moment ago (the same probe the tests use).
free_port() {
  node --input-type=module -e "import { freePort } from '$ROOT/tests/lib/ports.mjs'; console.log(await freePort());"
}

# Waits up to 30 s for PATTERN in FILE; on time-out prints the file and fails.
wait_for() {
  for _ in $(seq 1 300); do
    grep -q "$1" "$2" && return 0
    sleep 0.1
  done
  cat "$2" >&2
  return 1
}

# Sets PG_PORT. Another program may take the port between the probe and the server's bind, so it tries thrice.
start_cluster() {
  local attempt
  for attempt in 1 2 3; do
    PG_PORT=$(free_port)
    "$ROOT/db/cluster.sh" start "$WORK/pg" "$PG_PORT" --fast >/dev/null && break
    ((attempt < 3)) || return 1
  done
  "$ROOT/db/cluster.sh" migrate "$WORK/pg" "$PG_PORT" crema >/dev/null
}

stop_cluster() {
  "$ROOT/db/cluster.sh" stop "$WORK/pg" >/dev/null 2>&1 || true
}

# A fresh signing secret in $WORK/secret.
new_secret() {
  head -c 48 /dev/urandom | base64 | tr -d '\n=' >"$WORK/secret"
}

# crema-cloud on 127.0.0.1 over the cluster, signing with $WORK/secret; LOG takes its output, further arguments are
# added flags. Sets SERVER_PID and URL.
start_cloud() {
  local log=$1
  shift
  "$BIN/crema-cloud" --db "host=127.0.0.1 port=$PG_PORT user=authenticator dbname=crema" \
    --jwt-secret-file "$WORK/secret" --listen 127.0.0.1 --port 0 "$@" >"$log" 2>&1 &
  SERVER_PID=$!
  wait_for 'listening on' "$log"
  URL=$(sed -n 's/.*listening on \(http:[^ ]*\).*/\1/p' "$log")
  [[ -n $URL ]] || { cat "$log" >&2; return 1; }
}

# Ends whatever server SERVER_PID names, if any.
stop_server() {
  if [[ -n ${SERVER_PID:-} ]]; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=
  fi
}
