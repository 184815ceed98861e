#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the archive tests, in a folder of its
# own: it listens on a unix socket in that folder and on no TCP port, so it
# never meets another cluster of the machine.
#
#   scripts/postgres-test-cluster.sh start FOLDER   prints the URI of its `postgres` database
#   scripts/postgres-test-cluster.sh restart FOLDER stops it and starts it again, as a
#                                                   server's restart does to its clients
#   scripts/postgres-test-cluster.sh stop FOLDER    stops it and removes FOLDER
#
# The role `postgres` logs in without a password over the socket; every other
# role needs its password (scram-sha-256), so refused logins can be tried.
# The cluster runs as the user `postgres` when started by root, else as the
# calling user.
set -euo pipefail

# The server programs of Debian's newest installed PostgreSQL (15 on Debian
# 12), unless POSTGRESQL_BIN names others.
newest_bin() {
  local found
  found=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1) || true
  echo "${found:-/usr/lib/postgresql/15/bin}"
}
bin=${POSTGRESQL_BIN:-$(newest_bin)}
port=5432  # names the socket file in FOLDER only

usage() {
  echo "usage: $0 start|restart|stop FOLDER" >&2
  exit 2
}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd / && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

start() {
  local folder=$1
  mkdir -p "$folder"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$folder"
  as_owner "$bin/initdb" -D "$folder/data" -U postgres --auth=trust --no-sync >"$folder/initdb.log" 2>&1 ||
    { cat "$folder/initdb.log" >&2; return 1; }
  as_owner tee "$folder/data/pg_hba.conf" >/dev/null <<'EOF'
local all postgres trust
local all all scram-sha-256
EOF
  # Durability of the throwaway cluster is not under test: the archive's
  # transactions are, and they do not need fsync.
  if ! as_owner "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
      -o "-c listen_addresses='' -k $folder -p $port -c fsync=off -c full_page_writes=off -c max_connections=300" \
      start >/dev/null; then
    cat "$folder/server.log" >&2
    return 1
  fi
  echo "postgresql:///postgres?host=$folder&port=$port&user=postgres"
}

restart() {
  local folder=$1
  # With the options it was started with (pg_ctl keeps them beside the data).
  as_owner "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 -m fast restart \
    >/dev/null || { cat "$folder/server.log" >&2; return 1; }
}

stop() {
  local folder=$1
  [ -d "$folder" ] || return 0
  if [ -f "$folder/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$folder"
}

[ $# -eq 2 ] || usage
case $1 in
  start) start "$2" ;;
  restart) restart "$2" ;;
  stop) stop "$2" ;;
  *) usage ;;
esac
