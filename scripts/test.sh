#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh asan
# ---- PostgreSQL for the server tests (begin) --------------------------------
# A throw-away PostgreSQL in a temporary folder, on 127.0.0.1 at a free port,
# run as an unprivileged user (PostgreSQL refuses root) and removed on exit.
# The server tests read its address from FORTHOLD_TEST_PG.
pg_start() {
  local bindir
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "test.sh: PostgreSQL binaries not found under /usr/lib/postgresql" >&2
    return 1
  fi
  PG_DIR=$(mktemp -d /tmp/forthold-pg.XXXXXX)
  local run=()
  if [ "$(id -u)" -eq 0 ]; then
    PG_USER=nobody
    chown "$PG_USER" "$PG_DIR"
    run=(runuser -u "$PG_USER" --)
  fi
  chmod 700 "$PG_DIR"
  "${run[@]}" "$bindir/initdb" -D "$PG_DIR/data" -U forthold --auth=trust -E UTF8 >"$PG_DIR/initdb.log" 2>&1 || {
    cat "$PG_DIR/initdb.log" >&2
    return 1
  }
  local port try
  for try in $(seq 1 20); do
    port=$(( 20000 + (RANDOM % 20000) ))
    if "${run[@]}" "$bindir/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 30 \
         -o "-p $port -k $PG_DIR -c listen_addresses=127.0.0.1 -c max_connections=200 -c fsync=off" start >/dev/null 2>&1; then
      PG_BIN=$bindir
      PG_RUN=("${run[@]}")
      export FORTHOLD_TEST_PG="postgresql://forthold@127.0.0.1:$port/postgres"
      echo "test.sh: PostgreSQL at 127.0.0.1:$port"
      return 0
    fi
  done
  cat "$PG_DIR/server.log" >&2 || true
  return 1
}
pg_stop() {
  if [ -n "${PG_BIN:-}" ]; then
    "${PG_RUN[@]}" "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  if [ -n "${PG_DIR:-}" ]; then rm -rf "$PG_DIR"; fi
}
trap pg_stop EXIT
pg_start || { echo "test.sh: cannot start PostgreSQL for the server tests" >&2; exit 1; }
# ---- PostgreSQL for the server tests (end) ----------------------------------
jobs=$(nproc 2>/dev/null || echo 2)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 600
