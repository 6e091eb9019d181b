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

# hermetic_bus_config FILE LISTEN_DIR SERVICE_DIR: writes to FILE the configuration of a private
# session bus that listens on a socket in LISTEN_DIR and starts on demand only the services
# whose .service files lie in SERVICE_DIR (created when missing). None of the machine's service
# folders and none of its session.d policies: what a desktop has installed (a notification
# daemon, the portals, the accessibility bus, a second keyring that is locked and prompts) never
# joins a test. A runner that needs such a service copies its .service file into SERVICE_DIR
# (the bus sees a new file at once) or starts the service itself.
hermetic_bus_config() {
    mkdir -p "$2" "$3"
    cat >"$1" <<BUS
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$2</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$3</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <!-- The limits of the standard session bus. -->
  <limit name="max_incoming_bytes">1000000000</limit>
  <limit name="max_outgoing_bytes">1000000000</limit>
  <limit name="max_message_size">1000000000</limit>
  <limit name="service_start_timeout">120000</limit>
  <limit name="auth_timeout">240000</limit>
  <limit name="max_completed_connections">100000</limit>
  <limit name="max_connections_per_user">100000</limit>
  <limit name="max_names_per_connection">50000</limit>
  <limit name="max_match_rules_per_connection">50000</limit>
  <limit name="max_replies_per_connection">50000</limit>
</busconfig>
BUS
}

# has_test_bus: whether the session bus is one of with-bus.
has_test_bus() {
    [ -n "${OMVO_BUS_ADDRESS:-}" ] && [ "$OMVO_BUS_ADDRESS" = "${DBUS_SESSION_BUS_ADDRESS:-}" ]
}

# on_test_bus "$0" "$@": for a runner (with $here its folder) whose service needs the session
# bus. Returns on a bus of with-bus; anywhere else it runs the runner again under with-bus, and
# does not return. One bus per test, shared by all its services.
on_test_bus() {
    has_test_bus || exec "$here/with-bus" "$@"
}
