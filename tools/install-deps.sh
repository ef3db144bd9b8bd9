#!/usr/bin/env bash
# Installs the Debian packages a job needs, when they are missing:
#   install-deps.sh build   what building the programs and running them needs (make, make example)
#   install-deps.sh test    what the tests drive besides: the HTML validators, the shortcut reader,
#                           an SSH server for publishing,
#                           strace (make test, make sanitize)
#   install-deps.sh bench   Google Benchmark (make bench)
#   install-deps.sh win32   the Windows cross-build and Wine (make win32, make test-win32)
# Several profiles may be named at once. Runs apt-get only as root; otherwise it names what is
# missing and lets the build go on.
set -u
build=(
  cmake make g++ pkg-config python3
  libgtest-dev libgmock-dev
  nlohmann-json3-dev libsimdjson-dev libcli11-dev libcurl4-openssl-dev libpcre2-dev libssl-dev
  libjemalloc-dev
  qt6-base-dev libgl-dev fonts-liberation2
  qt6-webengine-dev libqt6webenginecore6-bin libqt6webengine6-data
)
test=(tidy liblnk-utils strace opensp w3c-sgml-lib openssh-server openssh-client)
bench=(libbenchmark-dev)
win32=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 xvfb googletest)

[ $# -eq 0 ] && set -- build
packages=()
for profile in "$@"; do
  case "$profile" in
    build) packages+=("${build[@]}") ;;
    test) packages+=("${build[@]}" "${test[@]}") ;;
    bench) packages+=("${build[@]}" "${bench[@]}") ;;
    win32) packages+=("${build[@]}" "${win32[@]}") ;;
    *) echo "install-deps.sh: unknown profile '$profile' (build, test, bench, win32)" >&2; exit 2 ;;
  esac
done
missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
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
