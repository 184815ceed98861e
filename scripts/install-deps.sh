#!/usr/bin/env bash
# Installs what the build, the tests and the simulator need, from Debian's
# packages. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  # The window build: Debian 12's Qt Charts needs Qt OpenGL but does not pull it in.
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl1-mesa-dev
  xvfb xauth
  clang libclang-rt-14-dev
  libsqlite3-dev libpq-dev postgresql libtomlplusplus-dev
  # The netCDF exports, and the independent readers (and pandas, the means)
  # their tests check them with.
  libnetcdf-dev netcdf-bin python3-netcdf4 python3-xarray python3-pandas
  # `serve`: its HTTP server, gzip, the chart library of its pages, and the
  # browser and WebDriver of its tests.
  libmicrohttpd-dev zlib1g-dev libjs-dygraphs chromium chromium-driver python3-selenium
  socat lintian file man-db
  # The Debian package and its checks (scripts/test.sh, tests/docs).
  dpkg-dev desktop-file-utils bash-completion
  # A locale with a decimal comma, for the tests that numbers keep the point.
  locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
locale -a 2>/dev/null | grep -qi '^pl_PL\.utf-\?8$' ||
  "${sudo_cmd[@]}" localedef -i pl_PL -f UTF-8 pl_PL.UTF-8
