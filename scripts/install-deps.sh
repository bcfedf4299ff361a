#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and `make run` need, only when some are missing; with the
# argument "bench", also those only the benchmarks use.
set -euo pipefail
packages=(
  cmake make ninja-build g++ pkg-config clang clang-format libclang-rt-14-dev lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libqt6sql6-sqlite libqt6sql6-psql qt6-charts-dev libqt6opengl6-dev postgresql
  libftdi1-dev libzip-dev zlib1g-dev libharfbuzz-dev umockdev libumockdev-dev
  fonts-dejavu-core fonts-liberation fonts-noto-core fonts-noto-cjk
  poppler-utils qpdf mupdf-tools xvfb xauth
  srecord lpc21isp binutils-arm-none-eabi
  python3 openssl libssl-dev libqrencode-dev ccache qt6-httpserver-dev qt6-websockets-dev chromium
  dpkg-dev desktop-file-utils appstream lintian mandoc x11-utils
)
if [ "${1:-}" = bench ]; then
  # The peers, Google Benchmark, the headers the shop benchmark seeds through, the dashboard's load generator.
  packages+=(enscript ghostscript libbenchmark-dev libpq-dev libsqlite3-dev wrk curl)
fi
# One dpkg-query for all of them: every `make build` runs this, and one query a package took seconds.
installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$NF == "installed" { printf "%s ", $1 }' || true) "
missing=()
for p in "${packages[@]}"; do
  [[ $installed == *" $p "* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
