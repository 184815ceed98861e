# Bash completion of datalogger-cli: its subcommands, the options and words
# of each, port names and serial devices where a port goes, files where a
# file goes. Installed as share/bash-completion/completions/datalogger-cli.

# The port names: the links in $XDG_CONFIG_HOME/datalogger/ports.
_datalogger_cli_port_names() {
  local folder=${XDG_CONFIG_HOME:-$HOME/.config}/datalogger/ports link
  for link in "$folder"/*; do
    # A link to tcp://HOST:PORT dangles; it is a name all the same.
    [[ -L $link ]] && printf '%s\n' "${link##*/}"
  done
}

# The serial devices of this machine (DATALOGGER_DEV_ROOT stands for /dev
# in tests).
_datalogger_cli_devices() {
  local dev=${DATALOGGER_DEV_ROOT:-/dev} path
  for path in "$dev"/ttyUSB* "$dev"/ttyACM* "$dev"/serial/by-id/*; do
    [[ -e $path ]] && printf '%s\n' "$path"
  done
}

# COMPREPLY gets the candidates that start with `cur`.
_datalogger_cli_offer() {
  local candidate
  for candidate in "$@"; do
    [[ $candidate == "$cur"* ]] && COMPREPLY+=("$candidate")
  done
  return 0
}

# The same for the lines that the command `$@` prints.
_datalogger_cli_offer_lines() {
  local lines
  mapfile -t lines < <("$@")
  _datalogger_cli_offer "${lines[@]}"
}

_datalogger_cli_port_names_and_devices() {
  _datalogger_cli_port_names
  _datalogger_cli_devices
}

_datalogger_cli_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -- "$cur")
}

_datalogger_cli_folders() {
  compopt -o filenames 2>/dev/null
  mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -d -- "$cur")
}

# The options of a subcommand.
_datalogger_cli_options() {
  case $1 in
    clock | state | config | start | stop | sensors | firmware) echo --address ;;
    download) echo --address --eps --output ;;
    modbus-address) echo --address --yes ;;
    probe-config) [[ $2 == save ]] && echo --address ;;
    plot) echo --png --width --height ;;
    sync) echo --archive --address --all-series --retries --line-delay --clock-max-drift ;;
    archive | collect) echo --archive ;;
    serve) echo --archive --listen --download-space ;;
    status) echo --archive --max-age --format ;;
    export) echo --archive --logger --station --format --network --mean --eps --from --to --output ;;
    flag)
      case $2 in
        add) echo --archive --logger --station --from --to --channel --reason ;;
        list) echo --archive --logger --station ;;
        *) echo --archive ;;
      esac
      ;;
  esac
  echo --help
}

# The candidates for the value of `option` of `command`; false when the
# option takes no value.
_datalogger_cli_value() {
  local command=$1 option=$2
  case $option in
    --port) _datalogger_cli_offer_lines _datalogger_cli_port_names_and_devices ;;
    --format) if [[ $command == status ]]; then _datalogger_cli_offer json prometheus; else _datalogger_cli_offer measurement csv netcdf ismn; fi ;;
    --output) if [[ $command == download ]]; then _datalogger_cli_folders; else _datalogger_cli_files; fi ;;
    --archive | --png) _datalogger_cli_files ;;
    --mean) _datalogger_cli_offer hour day ;;
    # Numbers and times: nothing to offer, but no file either.
    --address | --retries | --line-delay | --width | --height | --from | --to | --listen | --download-space) ;;
    # Names of the archive's loggers and stations, heads, reasons: nothing to
    # offer, but no file either.
    --logger | --station | --network | --channel | --reason) ;;
    *) return 1 ;;
  esac
}

# The candidates for positional word number `n` (from 0) of `command`,
# whose first word is `first`.
_datalogger_cli_word() {
  local command=$1 n=$2 first=$3
  case $command:$n in
    script:0) _datalogger_cli_files; COMPREPLY+=(-) ;;
    clock:0) _datalogger_cli_offer read set ;;
    probe-config:0) _datalogger_cli_offer save load ;;
    probe-config:1 | plot:0 | collect:0) _datalogger_cli_files ;;
    firmware:0) _datalogger_cli_offer flash version ;;
    firmware:1) [[ $first == flash ]] && _datalogger_cli_files ;;
    archive:0) _datalogger_cli_offer list ;;
    flag:0) _datalogger_cli_offer add list remove ;;
    ports:0) _datalogger_cli_offer link ;;
    ports:1) [[ $first == link ]] && _datalogger_cli_offer_lines _datalogger_cli_port_names ;;
    ports:2) [[ $first == link ]] && _datalogger_cli_offer_lines _datalogger_cli_devices ;;
    *) return 1 ;;
  esac
  return 0
}

_datalogger_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="script search state config start stop clock download sensors
    modbus-address probe-config firmware plot sync archive export flag collect status ports serve"
  local takes_value=" --port --address --output --archive --format --from --to --retries --line-delay --png --width --height --listen --download-space --max-age --clock-max-drift --logger --station --network --channel --reason "
  COMPREPLY=()

  # The subcommand and its positional words so far, option values left out.
  local command="" words=() i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $takes_value == *" $word "* ]]; then
      ((i++))
    elif [[ $word == -* ]]; then
      :
    elif [[ -z $command ]]; then
      command=$word
    else
      words+=("$word")
    fi
  done

  if [[ -z $command ]]; then
    if [[ $prev == --port ]]; then
      _datalogger_cli_value "" --port
    elif [[ $cur == -* ]]; then
      _datalogger_cli_offer --port --help --version
    else
      _datalogger_cli_offer $commands
    fi
    return 0
  fi

  [[ $prev == -* ]] && _datalogger_cli_value "$command" "$prev" && return 0
  if [[ $cur != -* ]] && _datalogger_cli_word "$command" "${#words[@]}" "${words[0]-}"; then
    return 0
  fi
  _datalogger_cli_offer $(_datalogger_cli_options "$command" "${words[0]-}")
  return 0
}

complete -F _datalogger_cli datalogger-cli
