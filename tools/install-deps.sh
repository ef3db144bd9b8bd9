#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
# Runs apt-get only as root; otherwise it names what is missing and lets the build go on.
set -u
packages=(
  cmake make g++ pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libsimdjson-dev libcli11-dev libcurl4-openssl-dev libpcre2-dev
  libjemalloc-dev
  tidy liblnk-utils strace
  opensp w3c-sgml-lib
  qt6-base-dev libgl-dev fonts-liberation2
  qt6-webengine-dev libqt6webenginecore6-bin libqt6webengine6-data
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 xvfb googletest
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing packages (install them as root): ${missing[*]}" >&2
fi
