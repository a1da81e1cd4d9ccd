#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages Lumeto needs. Usage: install-deps.sh run|test (test: also
# the test and packaging tools)
set -euo pipefail

what="${1:-test}"

# Build: the toolchain, the logic's libraries, Qt Core/DBus, the X11 client libraries, the
# Wayland client library with the protocol descriptions its bindings are generated from, xkbcommon
# (the virtual keyboard's keymap), libevdev (uinput), sd-bus from libsystemd (the commands' bus
# client), cctz (time zones), and Qt's qdbusxml2cpp, which generates the session bus service's
# adaptor.
build_packages=(cmake ninja-build g++ pkg-config libicu-dev libcctz-dev nlohmann-json3-dev libplist-dev
    qt6-base-dev qt6-base-dev-tools libx11-dev libxext-dev libxss-dev libxtst-dev
    libwayland-dev wayland-protocols plasma-wayland-protocols libxkbcommon-dev libevdev-dev
    libsodium-dev libpugixml-dev libsystemd-dev)
# Run: what the program calls at run time (systemd-inhibit, xdg-open), a D-Bus daemon, the
# system's time zone database (the calendar reads it), Qt's SVG icon engine for the panel's
# fallback symbols, and Qt's Wayland platform for native windows in Wayland sessions.
run_packages=(systemd xdg-utils dbus tzdata libqt6svg6 qt6-wayland)
# Test: test frameworks, formatting check, and the real services the integration tests start
# (tint2 is the XEmbed tray host of the tray tests; mutter, sway and kwin-wayland run headless
# with Xwayland for the Wayland tests; stress-ng loads the CPUs while the suite is run under load).
test_packages=(ccache libgtest-dev libgmock-dev libbenchmark-dev clang-format
    xvfb xauth xdotool x11-utils dbus python3-dbusmock systemd tint2
    mutter sway kwin-wayland xwayland x11-xserver-utils stress-ng)
# Packaging: building the Debian package, lintian, the validators of the installed data (desktop
# entry, AppStream, manual page, SVG icons; the user unit's through systemd above), and
# mmdebstrap for the clean-root install check.
package_packages=(debhelper dpkg-dev fakeroot lintian appstream desktop-file-utils man-db
    librsvg2-bin python3 mmdebstrap)

packages=("${build_packages[@]}" "${run_packages[@]}")
if [ "$what" = "test" ]; then
    packages+=("${test_packages[@]}" "${package_packages[@]}")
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
