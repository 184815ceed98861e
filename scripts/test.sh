#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: once in the normal
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# The PostgreSQL archive cases run against a throwaway server of their own,
# started once for both builds and removed however the run ends.
pg_cluster=$(mktemp -d /tmp/datalogger-pg.XXXXXX)
trap 'scripts/postgres-test-cluster.sh stop "$pg_cluster"' EXIT
DATALOGGER_TEST_POSTGRESQL=$(scripts/postgres-test-cluster.sh start "$pg_cluster")
export DATALOGGER_TEST_POSTGRESQL

jobs=$(nproc)
programs=(datalogger datalogger-cli datalogger-sim datalogger-plot datalogger-window-shot)

# A build that left out a program (the window build off, Qt missing) fails.
check_programs() {
  local bin=build/$1/bin missing=()
  for program in "${programs[@]}"; do
    [ -x "$bin/$program" ] || missing+=("$program")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "scripts/test.sh: not built in $bin: ${missing[*]}" >&2
    return 1
  fi
}

run_suite() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  check_programs "$preset"
  ctest --preset "$preset" -j "$jobs"
}

run_suite dev
run_suite sanitize
