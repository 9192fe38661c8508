#!/usr/bin/env bash
# A private PostgreSQL 15 cluster in one folder: start/stop/status, migrate a database, make a migrated template.
# The server only listens on 127.0.0.1 and on a socket inside the folder; psql talks to it as `postgres` over the socket.
set -euo pipefail

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

die() {
  echo "cluster.sh: $*" >&2
  exit 1
}

usage() {
  cat >&2 <<'EOF'
usage: cluster.sh start DIR PORT [--fast]
       cluster.sh stop DIR
       cluster.sh status DIR
       cluster.sh migrate DIR PORT DBNAME
       cluster.sh template DIR PORT NAME
EOF
  exit 2
}

# postgres refuses to run as root, so as root every server-side binary runs as the postgres user.
as_pg() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

check_port() {
  if ! [[ $1 =~ ^[0-9]+$ ]] || (($1 < 1 || $1 > 65535)); then
    die "bad port: $1"
  fi
}

check_dbname() {
  [[ $1 =~ ^[a-z_][a-z0-9_]{0,62}$ ]] || die "bad database name (lower case letters, digits, _): $1"
}

# As root, the postgres user must be able to reach DIR: open up every parent that it cannot traverse.
make_reachable() {
  local dir=$1
  [[ $(id -u) -eq 0 ]] || return 0
  chown postgres: "$dir"
  chmod 0755 "$dir"
  local p=$dir
  while [[ $p != / ]]; do
    p=$(dirname "$p")
    if ! runuser -u postgres -- test -x "$p"; then
      chmod o+x "$p"
    fi
  done
}

is_running() {
  [[ -f $1/data/PG_VERSION ]] && as_pg "$PG_BIN/pg_ctl" -D "$1/data" status >/dev/null 2>&1
}

cmd_start() {
  local dir=$1 port=$2 fast=${3:-}
  check_port "$port"
  [[ -z $fast || $fast == --fast ]] || usage
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  # The socket path has a hard limit of 107 bytes.
  ((${#dir} + 18 < 107)) || die "folder path too long for a unix socket: $dir"
  make_reachable "$dir"
  if is_running "$dir"; then
    echo "cluster.sh: already running in $dir"
    return 0
  fi
  if [[ ! -f $dir/data/PG_VERSION ]]; then
    as_pg "$PG_BIN/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
      die "initdb failed, see $dir/initdb.log"
  fi
  local opts="-p $port -k $dir -c listen_addresses=127.0.0.1 -c max_connections=300"
  if [[ $fast == --fast ]]; then
    opts+=" -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  fi
  as_pg "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$opts" start >/dev/null ||
    die "server did not start, see $dir/server.log"
  echo "cluster.sh: running in $dir on 127.0.0.1:$port"
}

cmd_stop() {
  local dir=$1
  [[ -d $dir ]] || die "no such folder: $dir"
  if is_running "$dir"; then
    as_pg "$PG_BIN/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
  fi
  echo "cluster.sh: stopped"
}

cmd_status() {
  local dir=$1
  if is_running "$dir"; then
    echo "running"
  else
    echo "stopped"
    return 3
  fi
}

# psql as the superuser over the cluster's socket; extra arguments pass through.
pg_psql() {
  local dir=$1 port=$2
  shift 2
  PGHOST=$dir PGPORT=$port PGUSER=postgres PGOPTIONS="-c client_min_messages=warning" \
    "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 "$@"
}

ensure_database() {
  local dir=$1 port=$2 db=$3 exists
  exists=$(pg_psql "$dir" "$port" -d postgres -tA -v db="$db" <<<"select 1 from pg_database where datname = :'db';")
  if [[ -z $exists ]]; then
    pg_psql "$dir" "$port" -d postgres -v db="$db" <<<'create database :"db";'
  fi
}

cmd_migrate() {
  local dir=$1 port=$2 db=$3
  check_port "$port"
  check_dbname "$db"
  dir=$(cd "$dir" && pwd)
  ensure_database "$dir" "$port" "$db"
  PGHOST=$dir PGPORT=$port PGUSER=postgres PGDATABASE=$db "$HERE/migrate.sh"
}

cmd_template() {
  local dir=$1 port=$2 name=$3
  check_port "$port"
  check_dbname "$name"
  dir=$(cd "$dir" && pwd)
  pg_psql "$dir" "$port" -d postgres -v db="$name" <<'SQL'
select format('alter database %I is_template false', :'db') from pg_database where datname = :'db' \gexec
drop database if exists :"db" with (force);
SQL
  cmd_migrate "$dir" "$port" "$name"
  # No connections may stay open on a template, so none are allowed at all.
  pg_psql "$dir" "$port" -d postgres -v db="$name" <<'SQL'
alter database :"db" is_template true allow_connections false;
SQL
  echo "cluster.sh: template $name ready"
}

main() {
  (($# >= 2)) || usage
  local cmd=$1
  shift
  case $cmd in
    start) (($# == 2 || $# == 3)) || usage; cmd_start "$@" ;;
    stop) (($# == 1)) || usage; cmd_stop "$@" ;;
    status) (($# == 1)) || usage; cmd_status "$@" ;;
    migrate) (($# == 3)) || usage; cmd_migrate "$@" ;;
    template) (($# == 3)) || usage; cmd_template "$@" ;;
    *) usage ;;
  esac
}

main "$@"
