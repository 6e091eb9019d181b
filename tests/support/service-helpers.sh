# Shell functions for the with-* scripts that start a private service (sourced, not run).
# shellcheck shell=sh

# wait_started LABEL PID LOG COMMAND...: runs COMMAND, its output discarded, every 0.05 s until
# it succeeds. When 10 s have passed or process PID has ended first, the service did not start:
# prints "LABEL did not start:" and the service's LOG, and exits 1 (so the EXIT trap stops what
# was started).
wait_started() {
    started_label=$1
    started_pid=$2
    started_log=$3
    shift 3
    started_tries=0
    until "$@" >/dev/null 2>&1; do
        started_tries=$((started_tries + 1))
        if [ $started_tries -gt 200 ] || ! kill -0 "$started_pid" 2>/dev/null; then
            echo "$started_label did not start:" >&2
            cat "$started_log" >&2
            exit 1
        fi
        sleep 0.05
    done
}
