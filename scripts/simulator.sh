# Sourced by the scripts that need the simulated data logger:
#   start_simulator BIN_DIR [EXTRA_CLEANUP...]
# starts datalogger-sim from BIN_DIR, links the port name com5 to its
# pseudo-terminal in a folder of this run's own (XDG_CONFIG_HOME), sets
# $slave to the pseudo-terminal's path, and stops the simulator and removes
# the folder (and EXTRA_CLEANUP) when the script exits. The words of the
# array sim_args, when set, go to datalogger-sim as well.
start_simulator() {
  local bin=$1
  shift
  sim_ports_dir=$(mktemp -d)
  sim_cleanup=("$sim_ports_dir" "$@")
  export XDG_CONFIG_HOME="$sim_ports_dir"
  coproc SIM { exec "$bin/datalogger-sim" --link com5 --until-stdin-closes ${sim_args[@]+"${sim_args[@]}"}; }
  read -r slave <&"${SIM[0]}"
  trap '[ -z "${SIM[1]:-}" ] || exec {SIM[1]}>&-; wait "${SIM_PID:-}" 2>/dev/null; rm -rf "${sim_cleanup[@]}"' EXIT
  echo "simulated data logger on $slave (linked as com5)"
}
