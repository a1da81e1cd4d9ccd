# SPDX-License-Identifier: MIT
# Sourced by the bench scripts: `stop_all` stops every process id in the array `started`, the
# newest first (SIGTERM, up to 5 s, then SIGKILL), and removes the folder "$work". The scripts
# set it as their EXIT trap, so a Ctrl+C or a failure leaves nothing behind.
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
