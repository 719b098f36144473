#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
#   tools/bootstrap.sh        what building and playing needs
#   tools/bootstrap.sh test   that, and what the tests drive (X server, ffmpeg, tmux, clang, a session bus)
#   tools/bootstrap.sh web    what building the web page needs (emscripten)
#   tools/bootstrap.sh web-test  that, and what its tests drive (chromium, node and npm)
set -euo pipefail

build_packages=(
  cmake make g++ pkg-config
  zlib1g-dev libpng-dev libgif-dev libsdl2-dev libchafa-dev libtickit-dev libcli11-dev
  libgtest-dev libbenchmark-dev
  console-setup-linux
)
test_packages=(xvfb xauth ffmpeg tmux clang libclang-rt-14-dev dbus-daemon)

web_packages=(emscripten)
web_test_packages=(chromium python3)

packages=("${build_packages[@]}")
case "${1:-}" in
  test) packages+=("${test_packages[@]}") ;;
  web) packages+=("${web_packages[@]}") ;;
  web-test) packages+=("${web_packages[@]}" "${web_test_packages[@]}") ;;
esac
# The tests' npm client: Debian's, unless a node of another origin (with its
# own npm) is already installed.
if [ "${1:-}" = web-test ] && ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
