#!/usr/bin/env bash
# The bash completion of datalogger-cli, as bash runs it at a TAB: each row
# of the table is a command line (ending where the TAB is pressed) and the
# candidates it must offer, in any order. A fake ports folder and a fake
# device tree stand for the machine's.
set -u
completion=$1
# shellcheck source=/dev/null
source "$completion"

fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
mkdir -p "$fake/config/datalogger/ports" "$fake/home/.config/datalogger/ports" \
         "$fake/dev/serial/by-id" "$fake/files/downloads"
ln -s /dev/ttyUSB0 "$fake/config/datalogger/ports/com5"
ln -s tcp://10.0.0.7:4001 "$fake/config/datalogger/ports/com7"
ln -s /dev/ttyACM0 "$fake/home/.config/datalogger/ports/com2"
touch "$fake/dev/ttyUSB0" "$fake/dev/ttyACM1" "$fake/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0" \
      "$fake/files/stations.toml" "$fake/files/prog.hex"
export DATALOGGER_DEV_ROOT=$fake/dev HOME=$fake/home XDG_CONFIG_HOME=$fake/config
devices="$fake/dev/ttyUSB0 $fake/dev/ttyACM1 $fake/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0"

# The candidates for LINE, sorted, on one line.
candidates() {
  local line=$1
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _datalogger_cli datalogger-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | xargs
}

sorted() { printf '%s\n' $1 | sort | xargs; }

# line | candidates | environment (VAR=value, optional)
cases=(
  "datalogger-cli sy|sync"
  "datalogger-cli s|script search sensors serve start state status stop sync"
  "datalogger-cli --|--help --port --version"
  "datalogger-cli --port |com5 com7 $devices"
  "datalogger-cli --port c|com5 com7"
  "datalogger-cli --port |com2 $devices|XDG_CONFIG_HOME="
  "datalogger-cli --port $fake/dev/tty|$fake/dev/ttyUSB0 $fake/dev/ttyACM1"
  "datalogger-cli --port /dev/ttyUSB0 st|start state status stop"
  "datalogger-cli clock |read set"
  "datalogger-cli clock read |--address --help"
  "datalogger-cli export --format |csv ismn measurement netcdf"
  "datalogger-cli export 3 --format csv --|--archive --eps --format --from --help --logger --mean --network --output --station --to"
  "datalogger-cli export --logger T1 --mean |day hour"
  "datalogger-cli export --logger |"
  "datalogger-cli export 3 --from |"
  "datalogger-cli download --output $fake/files/|$fake/files/downloads"
  "datalogger-cli download --eps --|--address --eps --help --output"
  "datalogger-cli sync --|--address --all-series --archive --clock-max-drift --help --line-delay --retries"
  "datalogger-cli archive |list"
  "datalogger-cli f|firmware flag"
  "datalogger-cli flag |add list remove"
  "datalogger-cli flag add --reason x --|--archive --channel --from --help --logger --reason --station --to"
  "datalogger-cli flag add --channel |"
  "datalogger-cli flag list --|--archive --help --logger --station"
  "datalogger-cli flag remove 3 --|--archive --help"
  "datalogger-cli collect $fake/files/st|$fake/files/stations.toml"
  "datalogger-cli serve --|--archive --download-space --help --listen"
  "datalogger-cli serve --listen |"
  "datalogger-cli status --format |json prometheus"
  "datalogger-cli firmware flash $fake/files/p|$fake/files/prog.hex"
  "datalogger-cli firmware |flash version"
  "datalogger-cli probe-config load --|--help"
  "datalogger-cli probe-config save x --|--address --help"
  "datalogger-cli plot $fake/files/prog.hex --png $fake/files/s|$fake/files/stations.toml"
  "datalogger-cli ports |link"
  "datalogger-cli ports link |com5 com7"
  "datalogger-cli ports link com5 |$devices"
  "datalogger-cli --port /dev/ttyUSB0 ports link com5 $fake/dev/ttyA|$fake/dev/ttyACM1"
)

failures=0
for row in "${cases[@]}"; do
  IFS='|' read -r line expected environment <<<"$row"
  got=$(if [[ -n ${environment-} ]]; then export "${environment?}"; fi; candidates "$line")
  want=$(sorted "$expected")
  if [[ $got != "$want" ]]; then
    printf 'datalogger-cli completion of "%s"%s:\n  expected: %s\n  got:      %s\n' \
      "$line" "${environment:+ with $environment}" "$want" "$got"
    failures=$((failures + 1))
  fi
done
echo "${#cases[@]} completion cases, $failures failed"
[[ $failures -eq 0 ]]
