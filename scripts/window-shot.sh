#!/usr/bin/env bash
# Retakes the window's pictures under Xvfb, on the simulated data logger:
#   docs/window.png          after a device search and a flash readout
#   docs/window-maximized.png  the same window at the size of the screen
#   docs/window-service.png  the same window with its service area revealed
#   docs/window-sync.png     after "Archive", "Sync all devices on the bus"
#   docs/archive-series.png  the dialog "Series in the archive"
#   docs/plot-archive.png    the plot window of the newest series synced
#   docs/plot.png            datalogger-cli plot of the readout's file
#
#   scripts/window-shot.sh [BIN_DIR]     (default build/release/bin)
#
# BIN_DIR holds datalogger-sim, datalogger-cli and datalogger-window-shot
# (built with the window, DATALOGGER_BUILD_GUI=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/bin}
root=$(pwd)

# The simulator stands in for the logger, linked as com5 while it runs;
# the window opens com5 at start-up. The demo logger's clock goes on from
# its newest series' last record and keeps recording, ten minutes a second,
# so the sync finds the series up to the logger's present.
work_dir=$(mktemp -d)
sim_args=(--record-every 600 --clock-start 2006-04-08T09:00:00 --clock-rate 600)
source scripts/simulator.sh
start_simulator "$bin" "$work_dir"

# The readout writes its measurement file into the current folder; the
# sync goes into an archive of this run's own. The pictures' PC clock runs
# with the logger's, from the same start at the same rate.
(cd "$work_dir" && xvfb-run -a -s "-screen 0 1024x768x24" "$root/$bin/datalogger-window-shot" \
  --archive "$work_dir/archive.sqlite" --pc-time 2006-04-08T09:00:00 --pc-rate 600 \
  --maximized "$root/docs/window-maximized.png" \
  "$root/docs/window.png" "$root/docs/window-service.png" \
  "$root/docs/window-sync.png" "$root/docs/archive-series.png" "$root/docs/plot-archive.png")
readout=$(ls "$work_dir"/T12345FE_*.txt | head -n 1)
"$bin/datalogger-cli" plot "$readout" --png docs/plot.png
echo "saved docs/window.png, docs/window-maximized.png, docs/window-service.png, docs/window-sync.png, docs/archive-series.png,"
echo "docs/plot-archive.png and docs/plot.png"
