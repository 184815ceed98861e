#!/usr/bin/env bash
# Sets up the machine, builds, and runs the main job against the simulated
# data logger: with a display the window opens on it; without one the
# newest recorded series is downloaded into a measurement file.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
bin=build/release/bin

# The simulator stands in for the logger, linked as com5 while it runs.
source scripts/simulator.sh
start_simulator "$bin"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$bin/datalogger" ]; then
  "$bin/datalogger"
else
  mkdir -p downloads
  "$bin/datalogger-cli" --port "$slave" download --output downloads
fi
