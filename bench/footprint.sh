#!/usr/bin/env bash
# The footprint of `lumeto --headless` on X11 while the user is at the desk, beside xlib_floor (a
# plain Xlib program making the same idle reads), then the X11 check timings.
#
#   bench/footprint.sh [--build-dir DIR] [DURATION] [-- BENCHMARK_ARGS...]
#
# Starts its own Xvfb (a free display), a private session bus, a private system bus with a
# python3-dbusmock logind, and temporary config and runtime folders; runs both programs side by
# side for DURATION seconds (default 60; also read from $DURATION), reads /proc for each and prints
# a table; then runs lumeto_bench_x11_check on the same Xvfb. Everything it started is stopped by
# process id on exit, and its temporary files are removed. It measures; it asserts nothing.
#
# DIR holds src/app/lumeto, bench/xlib_floor and bench/lumeto_bench_x11_check (a build with
# tests and benchmarks on); by default the first of build/release and build/dev that has them.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
    echo "usage: bench/footprint.sh [--build-dir DIR] [DURATION] [-- BENCHMARK_ARGS...]" >&2
    exit 2
}

build_dir=""
duration="${DURATION:-60}"
bench_args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) [ $# -ge 2 ] || usage; build_dir="$2"; shift 2 ;;
        --build-dir=*) build_dir="${1#--build-dir=}"; shift ;;
        -h|--help) usage ;;
        --) shift; bench_args=("$@"); break ;;
        -*) usage ;;
        *) duration="$1"; shift ;;
    esac
done
if ! [[ "$duration" =~ ^[0-9]+$ ]] || [ "$duration" -lt 1 ]; then
    echo "footprint.sh: DURATION must be a whole number of seconds, at least 1" >&2
    exit 2
fi

has_binaries() {
    [ -x "$1/src/app/lumeto" ] && [ -x "$1/bench/xlib_floor" ] &&
        [ -x "$1/bench/lumeto_bench_x11_check" ]
}
if [ -z "$build_dir" ]; then
    for candidate in "$repo/build/release" "$repo/build/dev"; do
        if has_binaries "$candidate"; then
            build_dir="$candidate"
            break
        fi
    done
    if [ -z "$build_dir" ]; then
        echo "footprint.sh: no build with the program and the X11 benchmarks in build/release" \
            "or build/dev; build one (e.g. cmake --preset dev && cmake --build --preset dev)" \
            "or pass --build-dir" >&2
        exit 2
    fi
elif ! has_binaries "$build_dir"; then
    echo "footprint.sh: $build_dir lacks src/app/lumeto, bench/xlib_floor or" \
        "bench/lumeto_bench_x11_check" >&2
    exit 2
fi
build_dir="$(cd "$build_dir" && pwd)"
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt" 2>/dev/null)"

for tool in Xvfb dbus-daemon dbus-send getconf /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "footprint.sh: $tool is missing" >&2; exit 2; }
done

# --- services, stopped in reverse order of starting ---------------------------------------------

work="$(mktemp -d /tmp/lumeto-footprint-XXXXXX)"
started=()

stop_all() {
    local i pid waited
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        pid="${started[i]}"
        kill -TERM "$pid" 2>/dev/null || continue
        # Bounded wait for the process to go, then force it.
        for ((waited = 0; waited < 50; waited++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    started=()
    rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits (bounded) until file $1 holds a complete first line, and prints that line.
first_line_of() {
    local file="$1" what="$2" waited
    for ((waited = 0; waited < 150; waited++)); do
        if [ -s "$file" ] && [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" = '\n' ]; then
            head -n 1 "$file"
            return 0
        fi
        sleep 0.1
    done
    echo "footprint.sh: $what did not start" >&2
    return 1
}

# Xvfb picks a free display and writes its number to the descriptor given with -displayfd.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
    >/dev/null 2>&1 &
started+=($!)
display=":$(first_line_of "$work/display" Xvfb)"

cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
start_bus() {
    dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/$1.address" \
        >/dev/null 2>&1 &
    started+=($!)
}
start_bus session
start_bus system
session_bus="$(first_line_of "$work/session.address" "the session bus")"
system_bus="$(first_line_of "$work/system.address" "the system bus")"

env -u PYTHONPATH -u PYTHONHOME DBUS_SYSTEM_BUS_ADDRESS="$system_bus" \
    /usr/bin/python3 -m dbusmock --system --template logind >/dev/null 2>&1 &
started+=($!)
logind_ready=""
for ((waited = 0; waited < 150; waited++)); do
    if dbus-send --bus="$system_bus" --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.login1 2>/dev/null |
        grep -q 'boolean true'; then
        logind_ready=yes
        break
    fi
    sleep 0.1
done
[ -n "$logind_ready" ] || { echo "footprint.sh: the logind mock did not start" >&2; exit 1; }

mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
session_env=(
    env -u WAYLAND_DISPLAY -u XDG_SESSION_ID
    DISPLAY="$display" XDG_SESSION_TYPE=x11
    DBUS_SESSION_BUS_ADDRESS="$session_bus" DBUS_SYSTEM_BUS_ADDRESS="$system_bus"
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" HOME="$work"
)

# --- the two programs ---------------------------------------------------------------------------

"${session_env[@]}" "$build_dir/src/app/lumeto" --headless >"$work/lumeto.log" 2>&1 &
lumeto_pid=$!
started+=("$lumeto_pid")
"${session_env[@]}" "$build_dir/bench/xlib_floor" >"$work/floor.log" 2>&1 &
floor_pid=$!
started+=("$floor_pid")

# Bounded wait for the program's first check (its start-up is over then).
for ((waited = 0; waited < 150; waited++)); do
    grep -q '^\[INFO\] Lumeto: User is' "$work/lumeto.log" && break
    kill -0 "$lumeto_pid" 2>/dev/null || break
    sleep 0.1
done
for pid in "$lumeto_pid" "$floor_pid"; do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "footprint.sh: a program ended early; its output:" >&2
        cat "$work/lumeto.log" "$work/floor.log" >&2
        exit 1
    fi
done
if ! grep -q '^\[INFO\] Lumeto: User is' "$work/lumeto.log"; then
    echo "footprint.sh: lumeto made no check; its output:" >&2
    cat "$work/lumeto.log" >&2
    exit 1
fi

ticks="$(getconf CLK_TCK)"

# "<utime+stime in ms> <voluntary switches>" of process $1, all its threads together. The
# times in stat cover the whole process; the switch counts in status are per thread, so they
# are summed over /proc/<pid>/task/*/status (the process's own status counts its main thread).
cpu_and_switches() {
    local stat fields
    stat="$(cat "/proc/$1/stat")"
    # Fields after the command name, which may hold spaces: utime and stime are the 12th and
    # 13th from there (14th and 15th of the whole line).
    read -r -a fields <<<"${stat##*) }"
    echo "$(((fields[11] + fields[12]) * 1000 / ticks))" \
        "$(cat "/proc/$1"/task/*/status 2>/dev/null |
            awk '$1 == "voluntary_ctxt_switches:" { n += $2 } END { print n + 0 }')"
}
status_kb() {
    awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"
}
pss_kb() {
    awk '$1 == "Pss:" { print $2 }' "/proc/$1/smaps_rollup"
}

checks_made() {
    grep -c '^\[INFO\] Lumeto: User is' "$work/lumeto.log" || true
}

checks0="$(checks_made)"
read -r lumeto_cpu0 lumeto_switches0 < <(cpu_and_switches "$lumeto_pid")
read -r floor_cpu0 floor_switches0 < <(cpu_and_switches "$floor_pid")

echo "Waiting ${duration} s with both programs idle on display $display ..."
# The measurement window itself, not a wait for a condition. In the background, so that a
# signal to this script is handled at once.
sleep "$duration" &
started+=($!)
wait "$!"

for pid in "$lumeto_pid" "$floor_pid"; do
    kill -0 "$pid" 2>/dev/null || { echo "footprint.sh: process $pid ended early" >&2; exit 1; }
done

row() {
    local name="$1" pid="$2" cpu0="$3" switches0="$4" cpu switches
    read -r cpu switches < <(cpu_and_switches "$pid")
    printf '%-12s %8s %8s %8s %8s %8s %8s %8s %8s\n' "$name" \
        "$(status_kb "$pid" VmRSS)" "$(status_kb "$pid" VmHWM)" "$(pss_kb "$pid")" \
        "$cpu" "$((cpu - cpu0))" "$switches" "$((switches - switches0))" \
        "$(status_kb "$pid" Threads)"
}

echo
echo "Footprint after ${duration} s idle under Xvfb ($(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs," \
    "load $(cut -d ' ' -f 1-3 /proc/loadavg), build ${build_type:-unknown}: $build_dir)"
printf '%-12s %8s %8s %8s %8s %8s %8s %8s %8s\n' process "RSS kB" "HWM kB" "PSS kB" "CPU ms" \
    "(window)" "vol. cs" "(window)" threads
row lumeto "$lumeto_pid" "$lumeto_cpu0" "$lumeto_switches0"
row xlib_floor "$floor_pid" "$floor_cpu0" "$floor_switches0"
checks1="$(checks_made)"
echo "CPU ms (user + system) and voluntary context switches (all threads): since start, and"
echo "(window) during the ${duration} s. CPU time is counted in ticks of $((1000 / ticks)) ms."
echo "Checks lumeto made: $((checks1 - checks0)) in the window, $checks1 in all."

# The programs are done; stop them before timing, so that they do not share the CPUs with it.
kill -TERM "$lumeto_pid" "$floor_pid" 2>/dev/null || true
lumeto_status=0
wait "$lumeto_pid" 2>/dev/null || lumeto_status=$?
floor_status=0
wait "$floor_pid" 2>/dev/null || floor_status=$?
cat "$work/floor.log"
# Both end with 0 on SIGTERM; anything else (a sanitizer's report, say) is worth seeing.
if [ "$lumeto_status" -ne 0 ]; then
    echo "lumeto ended with status $lumeto_status; the end of its output:"
    tail -n 40 "$work/lumeto.log"
fi
if [ "$floor_status" -ne 0 ]; then
    echo "xlib_floor ended with status $floor_status"
fi

echo
echo "X11 check timings on the same display:"
"${session_env[@]}" "$build_dir/bench/lumeto_bench_x11_check" "${bench_args[@]}"
