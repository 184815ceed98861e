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

# The suite runs with a home and XDG folders that are fresh and empty, and
# must leave them so: each test has folders of its own
# (tests/support/own-home.sh), so whatever is found here afterwards came
# from a test that reached past them.
run_tests() {
  local preset=$1 outer status=0
  outer=$(mktemp -d /tmp/datalogger-suite-home.XXXXXX)
  mkdir -m 700 "$outer"/{home,config,data,cache,state,runtime}
  HOME=$outer/home XDG_CONFIG_HOME=$outer/config XDG_DATA_HOME=$outer/data \
    XDG_CACHE_HOME=$outer/cache XDG_STATE_HOME=$outer/state XDG_RUNTIME_DIR=$outer/runtime \
    ctest --preset "$preset" -j "$jobs" || status=$?
  local left
  left=$(find "$outer" -mindepth 2 | head -n 20)
  rm -rf "$outer"
  if [ -n "$left" ]; then
    echo "scripts/test.sh: the $preset suite wrote into the home or XDG folders:" >&2
    echo "$left" >&2
    [ $status -ne 0 ] || status=1
  fi
  return $status
}

run_suite() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  check_programs "$preset"
  run_tests "$preset"
}

run_suite dev
run_suite sanitize

# The Debian package: built from the release preset, checked by lintian
# (errors fail, warnings are listed), installed with apt-get, its programs,
# manual and completion tried from the installed paths, then removed again
# whatever they gave.
installed_package_works() {
  /usr/bin/datalogger-cli --version &&
    [ "$(man -w datalogger-cli)" = /usr/share/man/man1/datalogger-cli.1.gz ] &&
    /usr/bin/datalogger-sim --help >/dev/null &&
    bash -c '. /usr/share/bash-completion/bash_completion &&
             __load_completion datalogger-cli && complete -p datalogger-cli' &&
    installed_serve_finds_its_files
}

# The installed `serve` finds its pages' files and Debian's chart library.
installed_serve_finds_its_files() {
  PYTHONPATH=tests/serve /usr/bin/python3 - <<'EOF'
import signal, urllib.request
from serve_support import Server
server = Server("/usr/bin/datalogger-cli", "build/dev/bin/serve-fixture")
try:
    for path in ("assets/dygraph.min.js", "assets/logger.js", "logger/T12345FE"):
        urllib.request.urlopen(server.url + path, timeout=10).read()
    assert server.stop(signal.SIGTERM)[0] == 0
finally:
    server.close()
EOF
}

check_package() {
  local sudo_cmd=() status=0
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$jobs"
  rm -f build/release/datalogger_*.deb
  cmake --build build/release --target package
  local deb=(build/release/datalogger_*_amd64.deb)
  lintian --fail-on error "${deb[0]}"
  # Its dependencies are here already; its recommends would stay behind.
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "./${deb[0]}"
  installed_package_works || status=$?
  "${sudo_cmd[@]}" apt-get remove -y -qq datalogger
  if [ $status -ne 0 ]; then
    echo "scripts/test.sh: the installed package does not work" >&2
    return $status
  fi
}
check_package
