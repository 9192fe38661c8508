# shellcheck shell=bash
# Sourced by the shell benchmarks: a work folder removed on exit with everything started in it, a free loopback port,
# a throwaway --fast cluster in $WORK/pg with the database "crema" migrated, and crema-cloud on it with its output in
# a file. The caller sets ROOT (the repository) and BIN (the build's bin folder).

# Sets WORK to a fresh folder named after the benchmark; on exit the server and cluster are stopped and the folder
# removed. With KEEP_LOG set, the folder's file LOG (if given) is copied there first.
make_work() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/crema-bench-$1.XXXXXX")
  chmod 0755 "$WORK"
  WORK_LOG=${2:-}
  SERVER_PID=
  trap clean_up_work EXIT
}

clean_up_work() {
  stop_server
  stop_cluster
  if [[ -n ${KEEP_LOG:-} && -n $WORK_LOG && -f $WORK/$WORK_LOG ]]; then cp "$WORK/$WORK_LOG" "$KEEP_LOG"; fi
  rm -rf "$WORK"
}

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
