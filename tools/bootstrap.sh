#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
#   tools/bootstrap.sh        what building and playing needs
#   tools/bootstrap.sh test   that, and what the tests drive (X server, ffmpeg, tmux, clang, a session bus)
set -euo pipefail

build_packages=(
  cmake make g++ pkg-config
  zlib1g-dev libpng-dev libgif-dev libsdl2-dev libchafa-dev libtickit-dev libcli11-dev libdeflate-dev
  libgtest-dev libbenchmark-dev
  console-setup-linux
)
test_packages=(xvfb xauth ffmpeg tmux clang libclang-rt-14-dev dbus-daemon)

packages=("${build_packages[@]}")
if [ "${1:-}" = test ]; then
  packages+=("${test_packages[@]}")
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
