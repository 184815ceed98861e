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

# The simulator links the port name com5 to its pseudo-terminal for as long
# as it runs, in a folder of this run's own.
ports_dir=$(mktemp -d)
export XDG_CONFIG_HOME="$ports_dir"
coproc SIM { exec "$bin/datalogger-sim" --link com5 --until-stdin-closes; }
read -r slave <&"${SIM[0]}"
trap '[ -z "${SIM[1]:-}" ] || exec {SIM[1]}>&-; wait "${SIM_PID:-}" 2>/dev/null; rm -rf "$ports_dir"' EXIT
echo "simulated data logger on $slave (linked as com5)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$bin/datalogger" ]; then
  "$bin/datalogger"
else
  mkdir -p downloads
  "$bin/datalogger-cli" --port "$slave" download --output downloads
fi
