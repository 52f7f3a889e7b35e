#!/usr/bin/env bash
# A throw-away PostgreSQL server for the backend tests, on loopback only.
#   postgres.sh start DIR   initdb a cluster in DIR/pg, start it on a free 127.0.0.1 port with its
#                           unix socket in DIR/pg, create a database; prints the export line
#                           ZS_TEST_PG_URL=postgresql://... that the tests read.
#   postgres.sh stop DIR    stops that server.
# The server binaries refuse to run as root: as root the cluster belongs to the "postgres" system
# user (made here when the package did not make it). Only the export line goes to stdout.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

pgbin=""
for candidate in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [ -x "$candidate/initdb" ]; then pgbin=$candidate; break; fi
done
if [ -z "$pgbin" ]; then
  echo "postgres.sh: no PostgreSQL server binaries under /usr/lib/postgresql (tools/install-deps.sh installs them)" >&2
  exit 1
fi

base=$(cd "$dir" 2>/dev/null && pwd || echo "$dir")
root="$base/pg"
data="$root/data"

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$owner" -- "$@"
  else
    "$@"
  fi
}

owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  if ! id "$owner" >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin "$owner"
  fi
fi

case "$cmd" in
start)
  mkdir -p "$root"
  if [ "$(id -u)" -eq 0 ]; then
    chown "$owner" "$root"
    # The owner must reach its folder through the scratch folder above it.
    chmod o+x "$base"
  fi
  if [ ! -f "$data/PG_VERSION" ]; then
    # Trust on loopback and the owner-only socket: a throw-away cluster that only this machine's
    # tests reach.
    as_owner "$pgbin/initdb" -D "$data" -U zs --auth=trust -E UTF8 --no-locale >"$root/initdb.log" 2>&1 || {
      cat "$root/initdb.log" >&2
      exit 1
    }
  fi
  started=""
  for _ in $(seq 1 30); do
    port=$((20000 + RANDOM % 40000))
    if as_owner "$pgbin/pg_ctl" -D "$data" -l "$root/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $root -c max_connections=400 -c fsync=on" \
        start >/dev/null 2>&1; then
      started=$port
      break
    fi
  done
  if [ -z "$started" ]; then
    echo "postgres.sh: the server did not start; see $root/server.log" >&2
    tail -20 "$root/server.log" >&2 || true
    exit 1
  fi
  echo "$started" >"$root/port"
  as_owner "$pgbin/createdb" -h 127.0.0.1 -p "$started" -U zs zs_test 2>/dev/null || true
  echo "export ZS_TEST_PG_URL=postgresql://zs@127.0.0.1:$started/zs_test"
  ;;
stop)
  if [ -f "$data/postmaster.pid" ]; then
    as_owner "$pgbin/pg_ctl" -D "$data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
