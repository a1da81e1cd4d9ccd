#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lumeto's footprint beside the floors it is measured against, in one run on X11: `lumeto` with
# its tray icon beside qt_tray_floor (a bare Qt tray icon with one timer a minute), and
# `lumeto --headless` beside xlib_floor (plain Xlib making the same idle reads), `lumeto status`
# beside qt_bus_floor (Qt Core and DBus pinging the engine: what any Qt command costs); then the
# X11 check timings.
#
#   bench/footprint.sh [--build-dir DIR] [--runs N] [--mappings N] [DURATION] [-- BENCHMARK_ARGS...]
#
# --mappings N also prints, for each program, the N files (and anonymous memory) that make up
# most of its PSS, to show where the difference to a floor lies.
#
# Starts its own Xvfb (a free display) with a stand-in system tray (startup_timer host), private
# session buses (one per Lumeto, as each owns the same bus name), a private system bus with a
# python3-dbusmock logind, and temporary config and runtime folders. First it times start-up N
# times each (default 5; medians): exec to the tray icon's dock request for the two tray
# programs, exec to the first output line for the headless engine and the Xlib floor, and the
# wall time of `lumeto status` against the running engine. Then it runs all four programs side by
# side for DURATION seconds (default 65; also read from $DURATION; 300 for the wake-up count),
# reads /proc for each, prints a table and the ratios the footprint goals are stated in, and runs
# lumeto_bench_x11_check on the same Xvfb. Everything it started is stopped by process id on
# exit, and its temporary files are removed. It measures; it asserts nothing.
#
# DIR holds src/app/lumeto and, in bench/, xlib_floor, qt_tray_floor, qt_bus_floor,
# startup_timer and lumeto_bench_x11_check (a build with tests and benchmarks on); by default the
# first of build/release and build/dev that has them.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
    echo "usage: bench/footprint.sh [--build-dir DIR] [--runs N] [--mappings N] [DURATION]" \
        "[-- BENCHMARK_ARGS...]" >&2
    exit 2
}

build_dir=""
duration="${DURATION:-65}"
runs=5
mappings=0
bench_args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) [ $# -ge 2 ] || usage; build_dir="$2"; shift 2 ;;
        --build-dir=*) build_dir="${1#--build-dir=}"; shift ;;
        --runs) [ $# -ge 2 ] || usage; runs="$2"; shift 2 ;;
        --runs=*) runs="${1#--runs=}"; shift ;;
        --mappings) [ $# -ge 2 ] || usage; mappings="$2"; shift 2 ;;
        --mappings=*) mappings="${1#--mappings=}"; shift ;;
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
if ! [[ "$mappings" =~ ^[0-9]+$ ]]; then
    echo "footprint.sh: --mappings needs a whole number" >&2
    exit 2
fi
if ! [[ "$runs" =~ ^[0-9]+$ ]] || [ "$runs" -lt 1 ]; then
    echo "footprint.sh: --runs needs a whole number, at least 1" >&2
    exit 2
fi

has_binaries() {
    local program
    [ -x "$1/src/app/lumeto" ] || return 1
    for program in xlib_floor qt_tray_floor qt_bus_floor startup_timer lumeto_bench_x11_check; do
        [ -x "$1/bench/$program" ] || return 1
    done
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
    echo "footprint.sh: $build_dir lacks src/app/lumeto or one of bench/xlib_floor," \
        "qt_tray_floor, qt_bus_floor, startup_timer, lumeto_bench_x11_check" >&2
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

# shellcheck source=bench/stop_started.sh
source "$repo/bench/stop_started.sh"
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
start_bus tray-session
start_bus system
session_bus="$(first_line_of "$work/session.address" "the session bus")"
tray_session_bus="$(first_line_of "$work/tray-session.address" "the tray's session bus")"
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

# Each Lumeto has its own config and runtime folders (the single-instance lock lives in the
# runtime folder) and its own session bus; the first-run window is marked as done, as it is
# for anyone past their first start.
make_home() {
    mkdir -p "$work/$1/config/lumeto" "$work/$1/runtime"
    chmod 700 "$work/$1/runtime"
    cat >"$work/$1/config/lumeto/org.lumeto.Lumeto.plist" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>onboardingCompleted</key>
    <true/>
</dict>
</plist>
EOF
}
make_home tray
make_home headless
common_env=(
    env -u WAYLAND_DISPLAY -u XDG_SESSION_ID -u XDG_CURRENT_DESKTOP
    DISPLAY="$display" XDG_SESSION_TYPE=x11 DBUS_SYSTEM_BUS_ADDRESS="$system_bus"
)
tray_env=(
    "${common_env[@]}" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS="$tray_session_bus"
    XDG_CONFIG_HOME="$work/tray/config" XDG_RUNTIME_DIR="$work/tray/runtime" HOME="$work/tray"
)
headless_env=(
    "${common_env[@]}" DBUS_SESSION_BUS_ADDRESS="$session_bus"
    XDG_CONFIG_HOME="$work/headless/config" XDG_RUNTIME_DIR="$work/headless/runtime"
    HOME="$work/headless"
)

lumeto="$build_dir/src/app/lumeto"
timer="$build_dir/bench/startup_timer"
qt_floor="$build_dir/bench/qt_tray_floor"
xlib_floor="$build_dir/bench/xlib_floor"

# --- start-up --------------------------------------------------------------------------------

median() {
    sort -n | awk '{ v[NR] = $1 }
        END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# "<wall ms> <CPU ms>": the medians over $runs runs of what startup_timer prints for "$@".
time_runs() {
    local i
    for ((i = 0; i < runs; i++)); do
        "$@"
    done >"$work/times"
    echo "$(awk '{ print $1 }' "$work/times" | median)" "$(awk '{ print $2 }' "$work/times" | median)"
}

echo "Timing start-up, $runs runs each ..."
# No tray host runs yet: startup_timer dock is the tray for these.
read -r tray_start tray_start_cpu < <(time_runs "${tray_env[@]}" "$timer" dock "$lumeto")
read -r qt_start qt_start_cpu < <(time_runs "${tray_env[@]}" "$timer" dock "$qt_floor")
read -r headless_start headless_start_cpu < <(time_runs "${headless_env[@]}" "$timer" line \
    "$lumeto" --headless)
read -r floor_start floor_start_cpu < <(time_runs "${headless_env[@]}" "$timer" line \
    "$xlib_floor" --ready)

# --- the four programs side by side ---------------------------------------------------------

"${tray_env[@]}" "$timer" host >"$work/host.log" 2>&1 &
started+=($!)
first_line_of "$work/host.log" "the stand-in tray" >/dev/null

launch() {  # name, then the command; sets pid_<name>
    local name="$1"
    shift
    "$@" >"$work/$name.log" 2>&1 &
    started+=($!)
    printf -v "pid_$name" '%s' "$!"
}
launch lumeto_tray "${tray_env[@]}" "$lumeto"
launch qt_tray_floor "${tray_env[@]}" "$qt_floor"
launch lumeto_headless "${headless_env[@]}" "$lumeto" --headless
launch xlib_floor "${headless_env[@]}" "$xlib_floor"
names=(lumeto_tray qt_tray_floor lumeto_headless xlib_floor)

checks_made() {
    grep -c '^\[INFO\] Lumeto: User is' "$work/$1.log" || true
}
# Bounded wait for each Lumeto's first check (its start-up is over then).
for name in lumeto_tray lumeto_headless; do
    pid_var="pid_$name"
    for ((waited = 0; waited < 150; waited++)); do
        [ "$(checks_made "$name")" -gt 0 ] && break
        kill -0 "${!pid_var}" 2>/dev/null || break
        sleep 0.1
    done
    if [ "$(checks_made "$name")" -eq 0 ]; then
        echo "footprint.sh: $name made no check; its output:" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
done
for name in "${names[@]}"; do
    pid_var="pid_$name"
    if ! kill -0 "${!pid_var}" 2>/dev/null; then
        echo "footprint.sh: $name ended early; its output:" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
done

# The command line against the running engine: once for its answer, then timed.
if ! "${headless_env[@]}" "$lumeto" status >"$work/status.out" 2>&1; then
    echo "footprint.sh: lumeto status failed:" >&2
    cat "$work/status.out" >&2
    exit 1
fi
read -r status_wall status_cpu < <(time_runs "${headless_env[@]}" "$timer" exit "$lumeto" status)
# Qt's own floor for a command: the same bus, one ping of the running engine.
if ! "${headless_env[@]}" "$build_dir/bench/qt_bus_floor" >"$work/bus_floor.out" 2>&1; then
    echo "footprint.sh: qt_bus_floor got no answer:" >&2
    cat "$work/bus_floor.out" >&2
    exit 1
fi
read -r bus_floor_wall bus_floor_cpu < <(time_runs "${headless_env[@]}" "$timer" exit \
    "$build_dir/bench/qt_bus_floor")
# A command loads nothing after start, so what the dynamic loader maps at start is all it maps.
status_libraries="$("${headless_env[@]}" ldd "$lumeto" | grep -c '=> /')"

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
# The largest parts of a process's PSS in kB, one line each: a mapped file's name (all its
# mappings together), or [heap], [stack] or [anon] for anonymous memory.
largest_mappings() {
    awk '
        /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anon]"; next }
        $1 == "Pss:" { pss[name] += $2 }
        END { for (n in pss) if (pss[n] > 0) printf "%8d  %s\n", pss[n], n }
    ' "/proc/$1/smaps" | sort -rn | awk -v n="$2" 'NR <= n'
}
shared_libraries() {
    awk '$6 ~ /\.so/ { print $6 }' "/proc/$1/maps" | sort -u | wc -l
}

for name in "${names[@]}"; do
    pid_var="pid_$name"
    read -r "cpu0_$name" "switches0_$name" < <(cpu_and_switches "${!pid_var}")
done
checks0="$(checks_made lumeto_headless)"

echo "Waiting ${duration} s with all four programs idle on display $display ..."
# The measurement window itself, not a wait for a condition. In the background, so that a
# signal to this script is handled at once.
sleep "$duration" &
started+=($!)
wait "$!"

for name in "${names[@]}"; do
    pid_var="pid_$name"
    kill -0 "${!pid_var}" 2>/dev/null || { echo "footprint.sh: $name ended early" >&2; exit 1; }
done

echo
echo "Footprint after ${duration} s idle under Xvfb ($(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs," \
    "load $(cut -d ' ' -f 1-3 /proc/loadavg), build ${build_type:-unknown}: $build_dir)"
format='%-16s %8s %8s %8s %8s %8s %8s %8s %8s %7s %5s\n'
printf "$format" process "RSS kB" "HWM kB" "PSS kB" "CPU ms" "(window)" "vol. cs" "(window)" \
    "wake/min" threads ".so"
for name in "${names[@]}"; do
    pid_var="pid_$name"
    pid="${!pid_var}"
    cpu0_var="cpu0_$name"
    switches0_var="switches0_$name"
    read -r cpu switches < <(cpu_and_switches "$pid")
    window_switches=$((switches - ${!switches0_var}))
    printf -v "pss_$name" '%s' "$(pss_kb "$pid")"
    pss_var="pss_$name"
    printf -v "wakes_$name" '%s' "$(awk -v n="$window_switches" -v s="$duration" \
        'BEGIN { printf "%.1f", n * 60 / s }')"
    wakes_var="wakes_$name"
    printf "$format" "$name" "$(status_kb "$pid" VmRSS)" "$(status_kb "$pid" VmHWM)" \
        "${!pss_var}" "$cpu" "$((cpu - ${!cpu0_var}))" "$switches" "$window_switches" \
        "${!wakes_var}" "$(status_kb "$pid" Threads)" "$(shared_libraries "$pid")"
done
checks1="$(checks_made lumeto_headless)"
echo "CPU ms (user + system) and voluntary context switches (all threads): since start, and"
echo "(window) during the ${duration} s; wake/min from the window's switches. CPU time is counted"
echo "in ticks of $((1000 / ticks)) ms. .so: shared objects mapped."
echo "Checks the headless Lumeto made: $((checks1 - checks0)) in the window, $checks1 in all."
if [ "$mappings" -gt 0 ]; then
    for name in "${names[@]}"; do
        pid_var="pid_$name"
        echo "Largest parts of $name's PSS (kB):"
        largest_mappings "${!pid_var}" "$mappings"
    done
fi

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'
}
echo
echo "Start-up, medians of $runs, wall ms / CPU ms (all threads):"
echo "  lumeto tray      $tray_start / $tray_start_cpu    (exec to the icon's dock request)"
echo "  qt_tray_floor    $qt_start / $qt_start_cpu"
echo "  lumeto headless  $headless_start / $headless_start_cpu    (exec to the first line)"
echo "  xlib_floor       $floor_start / $floor_start_cpu"
echo "  lumeto status    $status_wall / $status_cpu    (exec to exit; $status_libraries shared objects)"
echo "  qt_bus_floor     $bus_floor_wall / $bus_floor_cpu    (exec to exit: Qt Core and DBus, one ping)"
echo "Ratios (goal in brackets; on a loaded machine the CPU figures are the steadier):"
echo "  tray PSS / bare Qt tray PSS            $(ratio "$pss_lumeto_tray" "$pss_qt_tray_floor") (<= 1.2)"
echo "  tray start-up / bare Qt tray start-up  $(ratio "$tray_start" "$qt_start") wall," \
    "$(ratio "$tray_start_cpu" "$qt_start_cpu") CPU (<= 1.5)"
echo "  headless PSS                           $(awk -v k="$pss_lumeto_headless" \
    'BEGIN { printf "%.1f MB", k / 1024 }') (<= 4 MB)," \
    "$(ratio "$pss_lumeto_headless" "$pss_xlib_floor")x the Xlib floor's"
echo "  headless start-up                      $headless_start ms (<= 5 ms)," \
    "$(ratio "$headless_start" "$floor_start")x the Xlib floor's"
echo "  lumeto status                          $status_wall ms (<= 10 ms)," \
    "$(ratio "$status_wall" "$bus_floor_wall")x the Qt bus floor's"
echo "  wake-ups per minute                    tray $wakes_lumeto_tray, headless" \
    "$wakes_lumeto_headless (<= 8 each); bare Qt tray $wakes_qt_tray_floor, Xlib floor" \
    "$wakes_xlib_floor"

# The programs are done; stop them before timing, so that they do not share the CPUs with it.
for name in "${names[@]}"; do
    pid_var="pid_$name"
    kill -TERM "${!pid_var}" 2>/dev/null || true
done
for name in lumeto_tray lumeto_headless; do
    pid_var="pid_$name"
    exit_status=0
    wait "${!pid_var}" 2>/dev/null || exit_status=$?
    # Lumeto ends with 0 on SIGTERM; anything else (a sanitizer's report, say) is worth seeing.
    if [ "$exit_status" -ne 0 ]; then
        echo "$name ended with status $exit_status; the end of its output:"
        tail -n 40 "$work/$name.log"
    fi
done
wait "$pid_xlib_floor" 2>/dev/null || true
cat "$work/xlib_floor.log"

echo
echo "X11 check timings on the same display:"
"${headless_env[@]}" "$build_dir/bench/lumeto_bench_x11_check" "${bench_args[@]}"
