#!/usr/bin/env bash
# Installs the Debian packages Qelm needs to build, test and run, and only those that are missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build make
  qt6-base-dev libpulse-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libfftw3-dev libdeflate-dev time pkg-config
  libsndfile1-dev libsoxr-dev libavformat-dev libavcodec-dev libavutil-dev ffmpeg
  fonts-dejavu-core
  sox libsox-fmt-mp3 espeak-ng pulseaudio pulseaudio-utils strace pipewire pipewire-bin pipewire-pulse wireplumber
  clang libfuzzer-14-dev llvm-14
  desktop-file-utils dpkg-dev lintian
  xvfb xdotool imagemagick openbox x11-utils xclip
  at-spi2-core python3-pyatspi dbus-bin appstream
  python3-numpy parallel slurm-wlm munge
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all ${#packages[@]} packages are installed"
  exit 0
fi

echo "deps: installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "deps: done"
