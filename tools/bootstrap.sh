#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
#   tools/bootstrap.sh          what building and playing needs
#   tools/bootstrap.sh test     that, GoogleTest, Google Benchmark and MPFR, and what the tests drive (X server,
#                               xdotool, ffmpeg, tmux, clang, clang-format, a session bus, the checkers of the manual page,
#                               desktop entry, metainfo and package, dpkg-dev)
#   tools/bootstrap.sh package  that, and what make package needs (dpkg-dev, file)
#   tools/bootstrap.sh cross    that, and what the ARM cross builds (arm64, armhf) and their runs under
#                               emulation need: the architectures added to dpkg, the cross toolchains,
#                               qemu-user and the targets' own libraries
#   tools/bootstrap.sh fresh    what making a fresh minimal Debian root for the README's commands needs
#   tools/bootstrap.sh web      what building the web page needs (emscripten)
#   tools/bootstrap.sh web-test [FOLDER]  that, what its tests drive (chromium, node and
#                               npm), and puppeteer-core from npm into FOLDER (build-web-test)
# On a machine without apt it installs nothing: it says so, names the packages, and
# leaves it to CMake to tell what is missing (the README gives the plain CMake steps).
set -euo pipefail

build_packages=(
  cmake make g++ pkg-config
  zlib1g-dev libpng-dev libgif-dev libsdl2-dev libchafa-dev libtickit-dev libcli11-dev libdeflate-dev
  console-setup-linux
)
# CPack's package step reads the staged files' types with file(1).
test_packages=(libgtest-dev libbenchmark-dev libmpfr-dev xvfb xauth xdotool ffmpeg tmux clang libclang-rt-14-dev dbus-daemon
  man-db appstream desktop-file-utils dpkg-dev file lintian clang-format)
package_packages=(dpkg-dev file)
# The targets' libraries are their own architecture's; libtickit-dev is
# not among them, since Debian cannot install it beside this machine's (its
# libunibilium-dev is of one architecture only): the cross build links the
# library itself, with this machine's headers (host/terminal).
cross_architectures=(arm64 armhf)
cross_packages=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user)
for arch in "${cross_architectures[@]}"; do
  for p in libc6 libstdc++6 zlib1g-dev libpng-dev libgif-dev libsdl2-dev libchafa-dev libtickit3; do
    cross_packages+=("$p:$arch")
  done
done
web_packages=(emscripten brotli googletest)
web_test_packages=(chromium python3)

case "${1:-}" in
  "") packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  package) packages=("${build_packages[@]}" "${package_packages[@]}") ;;
  cross) packages=("${build_packages[@]}" "${cross_packages[@]}") ;;
  fresh) packages=(debootstrap git) ;;
  web) packages=("${build_packages[@]}" "${web_packages[@]}") ;;
  web-test) packages=("${build_packages[@]}" "${web_packages[@]}" "${web_test_packages[@]}") ;;
  *) echo "usage: tools/bootstrap.sh [test|package|cross|fresh|web|web-test [FOLDER]]" >&2; exit 64 ;;
esac
# The web tests' npm client: Debian's, unless a node of another origin (with
# its own npm) is already installed.
if [ "${1:-}" = web-test ] && ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "bootstrap: this machine has no apt-get: installing nothing." >&2
  echo "bootstrap: the build needs these (Debian's names): ${packages[*]}" >&2
  echo "bootstrap: install their counterparts yourself; CMake names whatever is still missing." >&2
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then
  sudo=(sudo)
fi
# The targets' architectures, added to dpkg once (their package lists then
# come with the next apt-get update).
update_first=0
if [ "${1:-}" = cross ]; then
  for arch in "${cross_architectures[@]}"; do
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      echo "bootstrap: adding the architecture $arch to dpkg"
      "${sudo[@]}" dpkg --add-architecture "$arch" || exit 1
      update_first=1
    fi
  done
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    if [ ${#sudo[@]} -eq 0 ]; then
      echo "bootstrap: missing packages: ${missing[*]}" >&2
      echo "bootstrap: cannot install them: not root and no sudo. As root, run:" >&2
      echo "  apt-get install ${missing[*]}" >&2
      exit 1
    fi
  fi
  echo "bootstrap: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  install=("${sudo[@]}" apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600)
  if [ $update_first -eq 1 ]; then
    "${sudo[@]}" apt-get update
  fi
  if ! "${install[@]}" "${missing[@]}"; then
    "${sudo[@]}" apt-get update
    if ! "${install[@]}" "${missing[@]}"; then
      echo "bootstrap: could not install ${missing[*]}" >&2
      exit 1
    fi
  fi
fi

# The web page's test driver from npm, into a folder of the build tree
# (tools/bootstrap.sh web-test FOLDER); it downloads no browser, Debian's
# chromium is the one it drives.
if [ "${1:-}" = web-test ]; then
  folder=${2:-build-web-test}
  if [ ! -d "$folder/node_modules/puppeteer-core" ]; then
    echo "bootstrap: installing puppeteer-core into $folder"
    mkdir -p "$folder"
    [ -f "$folder/package.json" ] || echo '{"private": true}' >"$folder/package.json"
    (cd "$folder" && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --loglevel=error puppeteer-core@24)
  fi
fi
