#!/bin/sh
# SPDX-License-Identifier: MIT
# Run by check-package.sh inside the clean root after lumeto was installed there: checks the
# program, its manual page and installed files, and runs the headless engine under Xvfb.
# Usage: check-package-inside.sh <version>
set -eu

version="$1"
fail() {
    echo "check-package: $*" >&2
    exit 1
}
step() {
    echo "== $*"
}

step "lumeto --version"
got="$(lumeto --version)"
echo "$got"
[ "$got" = "lumeto $version" ] || fail "lumeto --version says '$got', the package is $version"

step "lumeto --help"
lumeto --help

step "man -w lumeto"
man -w lumeto

step "desktop entry, icons, metainfo, user unit"
for file in /usr/share/applications/org.lumeto.Lumeto.desktop \
    /usr/share/metainfo/org.lumeto.Lumeto.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/org.lumeto.Lumeto.svg \
    /usr/share/icons/hicolor/symbolic/apps/org.lumeto.Lumeto-symbolic.svg \
    /usr/lib/systemd/user/lumeto.service; do
    [ -f "$file" ] || fail "$file is missing"
    echo "$file"
done
for pixels in 16 24 32 48 64 128 256; do
    file="/usr/share/icons/hicolor/${pixels}x${pixels}/apps/org.lumeto.Lumeto.png"
    [ -f "$file" ] || fail "$file is missing"
    echo "$file"
done
grep -qx 'Exec=/usr/bin/lumeto' /usr/share/applications/org.lumeto.Lumeto.desktop ||
    fail "the desktop entry does not start /usr/bin/lumeto"
# The icon cache the icon theme's trigger builds lists the icon.
[ ! -f /usr/share/icons/hicolor/icon-theme.cache ] ||
    grep -q org.lumeto.Lumeto /usr/share/icons/hicolor/icon-theme.cache ||
    fail "the hicolor icon cache does not list org.lumeto.Lumeto"

step "systemd-analyze --user verify lumeto.service"
runtime="$(mktemp -d)"
XDG_RUNTIME_DIR="$runtime" systemd-analyze --user verify /usr/lib/systemd/user/lumeto.service
rm -rf "$runtime"
# Installing enables nothing.
[ ! -e /etc/systemd/user/graphical-session.target.wants/lumeto.service ] ||
    fail "installing the package enabled the user service"

step "the private core library and the modules, found from the program"
# /usr/lib/<multiarch triplet>/lumeto: the program finds it from its own path.
set -- /usr/lib/*/lumeto/liblumeto-core.so
core="$1"
private="${core%/*}"
for file in "$core" "$private/lumeto-tray.so" "$private/lumeto-network.so" \
    "$private/lumeto-x11.so" "$private/lumeto-wayland.so" "$private/lumeto-uinput.so"; do
    [ -f "$file" ] || fail "$file is missing"
    echo "$file"
done
# The program loads the core itself for a run (the headless run below shows it does); every
# library the program, the core and the modules link must be found.
for file in /usr/bin/lumeto "$core" "$private"/lumeto-*.so; do
    ! ldd "$file" | grep -q 'not found' || fail "$file links a library that is not installed"
done

step "uinput fallback files at the package paths"
helper=/usr/libexec/lumeto/lumeto-install-udev-rule
[ -x "$helper" ] || fail "$helper is missing or not executable"
rule="$(sed -n "s/^rule_source='\(.*\)'$/\1/p" "$helper")"
[ -f "$rule" ] || fail "the helper installs $rule, which is missing"
policy=/usr/share/polkit-1/actions/org.lumeto.Lumeto.policy
grep -q "<annotate key=\"org.freedesktop.policykit.exec.path\">$helper</annotate>" "$policy" ||
    fail "$policy does not name $helper"
# The compiler stores the program's copy of the path in pieces; its folder part is searchable
# in the core library, where the adapters live.
help_page=/usr/share/doc/lumeto/help/uinput.html
grep -aq /usr/share/doc/lumeto/help/ "$core" ||
    fail "the program does not look for its help page in /usr/share/doc/lumeto/help"
[ -f "$help_page" ] || fail "$help_page is missing"
[ ! -e /etc/udev/rules.d/70-lumeto-uinput.rules ] || fail "installing set up the udev rule"
echo "$helper -> $rule; $policy; $help_page"

step "lumeto --headless under Xvfb for 5 s"
Xvfb :42 -nolisten tcp >/tmp/xvfb.log 2>&1 &
xvfb=$!
sleep 1
log=/tmp/lumeto-headless.log
status=0
DISPLAY=:42 XDG_RUNTIME_DIR="$(mktemp -d)" dbus-run-session -- \
    timeout -s TERM 5 lumeto --headless >"$log" 2>&1 || status=$?
kill "$xvfb"
cat "$log"
# timeout's 124 says the engine was still running when it was stopped.
[ "$status" -eq 124 ] || fail "lumeto --headless ended by itself with status $status"
grep -q 'Lumeto: Background monitoring started' "$log" || fail "no start line in the log"
echo "check-package: all checks passed"
