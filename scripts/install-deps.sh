#!/usr/bin/env bash
# Installs the Debian 12 packages Lumeto needs. Usage: install-deps.sh run|test
set -euo pipefail

what="${1:-test}"

build_packages=(cmake ninja-build g++ pkg-config libicu-dev nlohmann-json3-dev libplist-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev clang-format)

packages=("${build_packages[@]}")
if [ "$what" = "test" ]; then
    packages+=("${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
