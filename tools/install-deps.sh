#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent and non-interactive: packages already present are skipped.
set -euo pipefail

packages=(
  # toolchain and test tools
  cmake g++ ninja-build pkg-config ccache clang lld libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xz-utils
  debian-archive-keyring dpkg-dev patch binutils python3
  # libraries of the game
  libcegui-mk2-dev libcegui-mk2-0.8.7 libsilly-dev libfreetype-dev libexpat1-dev libpng-dev
  fonts-dejavu-core libjpeg-dev zlib1g-dev libpcre3-dev liblua5.1-0-dev lua5.1 libtolua++5.1-dev
  libboost-dev libboost-thread-dev libboost-system-dev libboost-filesystem-dev
  libboost-regex-dev libboost-chrono-dev libboost-random-dev libboost-context-dev
  libboost-date-time-dev libboost-exception-dev libpugixml-dev libcurl4-openssl-dev
  libglm-dev lzma-dev liblzma-dev libsdl2-dev libopenal-dev libglew-dev librecast-dev
  # platform layer
  libsndfile1-dev libzip-dev libunwind-dev libstb-dev
  glslang-dev glslang-tools spirv-tools libspirv-cross-c-shared-dev
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libepoxy-dev libx11-dev
  # benchmarks only
  libtbb-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
else
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Debian's Lua 5.1 sources, for the Lua build with its state lock.
bash "$(dirname "$0")/fetch-lua-source.sh"
