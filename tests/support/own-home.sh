#!/usr/bin/env bash
# Runs one test with a home and XDG folders of its own, fresh and empty,
# and removes them when it ends: nothing a test does reaches the user's
# files (Qt's file-dialog history, the port links, the default archive),
# and nothing in them changes a test.
#
#   own-home.sh COMMAND [ARG...]
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/datalogger-home.XXXXXX") || exit 1
cleanup() {
  chmod -R u+rwx "$root" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkdir -m 700 "$root/home" "$root/config" "$root/data" "$root/cache" "$root/state" "$root/runtime"
DATALOGGER_TEST_OWN_HOME=1 HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data \
  XDG_CACHE_HOME=$root/cache XDG_STATE_HOME=$root/state XDG_RUNTIME_DIR=$root/runtime \
  "$@"
