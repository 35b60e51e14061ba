#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Tambrel needs.
# Idempotent: when everything is already installed it touches nothing and needs no network.
set -euo pipefail

packages=(
    # compilers and build tools
    cmake ninja-build g++ clang libclang-rt-14-dev pkg-config git
    # the framework and the libraries it links on Linux
    juce-modules-source juce-tools
    libfreetype-dev libfontconfig1-dev libasound2-dev libjack-jackd2-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libxrender-dev libgl-dev libcurl4-openssl-dev libpng-dev libjpeg-dev zlib1g-dev
    fonts-dejavu-core
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev python3
    # a display for the standalone and the editor tests on machines without one
    xvfb xauth
    # LV2 metadata checks
    lilv-utils lv2-dev sordi
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo > /dev/null; then
        run_as_root=(sudo)
    else
        echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
        exit 1
    fi
fi

export DEBIAN_FRONTEND=noninteractive
"${run_as_root[@]}" apt-get update
"${run_as_root[@]}" apt-get install -y "${missing[@]}"
