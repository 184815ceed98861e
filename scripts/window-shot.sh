#!/usr/bin/env bash
# Retakes docs/window.png: the window under Xvfb, on the simulated data
# logger, after a device search and a flash readout; and
# docs/window-service.png, the same window with its service area revealed.
#
#   scripts/window-shot.sh [BIN_DIR]     (default build/release/bin)
#
# BIN_DIR holds datalogger-sim and datalogger-window-shot (built with the
# window, DATALOGGER_BUILD_GUI=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/bin}
out=docs/window.png
service_out=docs/window-service.png

# The simulator stands in for the logger, linked as com5 while it runs;
# the window opens com5 at start-up.
work_dir=$(mktemp -d)
source scripts/simulator.sh
start_simulator "$bin" "$work_dir"

# The readout writes its measurement file into the current folder.
root=$(pwd)
(cd "$work_dir" && xvfb-run -a -s "-screen 0 1024x768x24" "$root/$bin/datalogger-window-shot" \
  "$root/$out" "$root/$service_out")
echo "saved $out and $service_out"
