#!/usr/bin/env bash
# Builds the fuzz targets and runs each for the given number of seconds
# (default 60), starting from the seed corpora in fuzz/corpus/<target>.
# Findings land in build/fuzz/findings/<target>, each run's output in
# build/fuzz/logs/<target>.log. Fails when a target does not start, does not
# run to its time or finds a crash.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
shift || true

scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

# Absolute paths throughout: a target may change its current folder when it
# starts (those that write files do).
ran=0
failed=()
for target in "$root"/build/fuzz/bin/*_fuzz; do
  name=$(basename "$target")
  [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]] && continue
  corpus=$root/build/fuzz/corpus/$name
  findings=$root/build/fuzz/findings/$name
  log=$root/build/fuzz/logs/$name.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  echo "== $name for ${seconds}s"
  status=0
  "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|#[0-9]+.*DONE|SUMMARY)' "$log" || true
  ran=$((ran + 1))
  # A run that reached its time ends with "Done N runs"; anything else did
  # not start or stopped at a finding.
  if [ "$status" -ne 0 ] || ! grep -q '^Done [0-9]* runs' "$log"; then
    echo "!! $name failed (exit status $status); its output is in $log" >&2
    tail -n 5 "$log" >&2
    failed+=("$name")
  fi
done

if [ "$ran" -eq 0 ]; then
  echo "no fuzz target named: $*" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
