#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
#   tools/bootstrap.sh        what building and playing needs
#   tools/bootstrap.sh test   that, and what the tests drive (X server, ffmpeg, tmux, clang, a session bus)
#   tools/bootstrap.sh cross  what the aarch64 cross build and its run under emulation need
set -euo pipefail

build_packages=(
  cmake make g++ pkg-config
  zlib1g-dev libpng-dev libgif-dev libsdl2-dev libchafa-dev libtickit-dev libcli11-dev
  libgtest-dev libbenchmark-dev
  console-setup-linux
)
test_packages=(xvfb xauth ffmpeg tmux clang libclang-rt-14-dev dbus-daemon)
cross_packages=(cmake make libcli11-dev g++-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user)

case "${1:-}" in
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  cross) packages=("${cross_packages[@]}") ;;
  *) packages=("${build_packages[@]}") ;;
esac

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
install=("${sudo[@]}" apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600)
if ! "${install[@]}" "${missing[@]}"; then
  "${sudo[@]}" apt-get update
  "${install[@]}" "${missing[@]}"
fi
