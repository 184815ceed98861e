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

# The simulator links the port name com5 to its pseudo-terminal, in a
# folder of this run's own; the window opens com5 at start-up.
ports_dir=$(mktemp -d)
work_dir=$(mktemp -d)
export XDG_CONFIG_HOME="$ports_dir"
coproc SIM { exec "$bin/datalogger-sim" --link com5 --until-stdin-closes; }
read -r slave <&"${SIM[0]}"
trap '[ -z "${SIM[1]:-}" ] || exec {SIM[1]}>&-; wait "${SIM_PID:-}" 2>/dev/null; rm -rf "$ports_dir" "$work_dir"' EXIT
echo "simulated data logger on $slave (linked as com5)"

# The readout writes its measurement file into the current folder.
root=$(pwd)
(cd "$work_dir" && xvfb-run -a -s "-screen 0 1024x768x24" "$root/$bin/datalogger-window-shot" \
  "$root/$out" "$root/$service_out")
echo "saved $out and $service_out"
