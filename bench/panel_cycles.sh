#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tray app's memory across panel openings: starts `lumeto` on its own Xvfb with a stand-in
# tray (startup_timer host) and a private session bus, then opens the panel with the bus's
# ShowPanel and closes it with Escape, N times (default 50), and prints the RSS and PSS before
# the first opening, after the first closing and after the last one. It measures; it asserts
# nothing.
#
#   bench/panel_cycles.sh [--build-dir DIR] [N]
#
# DIR holds src/app/lumeto and bench/startup_timer; by default the first of build/release
# and build/dev that has them.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
usage() {
    echo "usage: bench/panel_cycles.sh [--build-dir DIR] [N]" >&2
    exit 2
}
build_dir=""
cycles=50
while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) [ $# -ge 2 ] || usage; build_dir="$2"; shift 2 ;;
        -h|--help) usage ;;
        -*) usage ;;
        *) cycles="$1"; shift ;;
    esac
done
[[ "$cycles" =~ ^[0-9]+$ ]] && [ "$cycles" -ge 1 ] || usage
if [ -z "$build_dir" ]; then
    for candidate in "$repo/build/release" "$repo/build/dev"; do
        if [ -x "$candidate/src/app/lumeto" ] && [ -x "$candidate/bench/startup_timer" ]; then
            build_dir="$candidate"
            break
        fi
    done
fi
if [ -z "$build_dir" ] || [ ! -x "$build_dir/src/app/lumeto" ] ||
    [ ! -x "$build_dir/bench/startup_timer" ]; then
    echo "panel_cycles.sh: no build with src/app/lumeto and bench/startup_timer; pass --build-dir" >&2
    exit 2
fi
for tool in Xvfb dbus-daemon dbus-send xdotool; do
    command -v "$tool" >/dev/null || { echo "panel_cycles.sh: $tool is missing" >&2; exit 2; }
done

work="$(mktemp -d /tmp/lumeto-panel-cycles-XXXXXX)"
started=()
# shellcheck source=bench/stop_started.sh
source "$repo/bench/stop_started.sh"
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits (bounded, generously) until the command "$@" succeeds.
wait_for() {
    local what="$1" waited
    shift
    for ((waited = 0; waited < 300; waited++)); do
        "$@" && return 0
        sleep 0.1
    done
    echo "panel_cycles.sh: gave up waiting for $what" >&2
    exit 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
    >/dev/null 2>&1 &
started+=($!)
wait_for Xvfb test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"

dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
started+=($!)
wait_for "the session bus" test -s "$work/bus"
export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus")"

mkdir -p "$work/config/lumeto" "$work/runtime"
chmod 700 "$work/runtime"
cat >"$work/config/lumeto/org.lumeto.Lumeto.plist" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>onboardingCompleted</key>
    <true/>
</dict>
</plist>
EOF
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" HOME="$work"
export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_ID

"$build_dir/bench/startup_timer" host >"$work/host.log" 2>&1 &
started+=($!)
wait_for "the stand-in tray" test -s "$work/host.log"

"$build_dir/src/app/lumeto" >"$work/lumeto.log" 2>&1 &
pid=$!
started+=("$pid")
wait_for "Lumeto's first check" grep -q '^\[INFO\] Lumeto: User is' "$work/lumeto.log"

visible_windows() {
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l
}
panel_count_is() {
    [ "$(visible_windows)" -eq "$1" ]
}
memory() {
    echo "$(awk '$1 == "VmRSS:" { print $2 }' "/proc/$pid/status")" \
        "$(awk '$1 == "Pss:" { print $2 }' "/proc/$pid/smaps_rollup")"
}
show_panel() {
    dbus-send --session --print-reply --dest=org.lumeto.Lumeto /org/lumeto/Lumeto \
        org.lumeto.Lumeto1.ShowPanel >/dev/null
}

closed_windows="$(visible_windows)"
read -r rss_start pss_start < <(memory)
for ((i = 1; i <= cycles; i++)); do
    show_panel
    wait_for "the panel to open (cycle $i)" panel_count_is "$((closed_windows + 1))"
    xdotool key Escape
    wait_for "the panel to close (cycle $i)" panel_count_is "$closed_windows"
    if [ "$i" -eq 1 ]; then
        read -r rss_first pss_first < <(memory)
    fi
done
# Let deferred deletions run before the last reading.
sleep 1
read -r rss_end pss_end < <(memory)

echo "Panel opened and closed $cycles times ($(date -u '+%Y-%m-%d %H:%M UTC'), build: $build_dir)"
printf '%-28s %8s %8s\n' "" "RSS kB" "PSS kB"
printf '%-28s %8s %8s\n' "before the first opening" "$rss_start" "$pss_start"
printf '%-28s %8s %8s\n' "after the first closing" "$rss_first" "$pss_first"
printf '%-28s %8s %8s\n' "after the last closing" "$rss_end" "$pss_end"
echo "growth from the first closing to the last: $((rss_end - rss_first)) kB RSS," \
    "$((pss_end - pss_first)) kB PSS"
