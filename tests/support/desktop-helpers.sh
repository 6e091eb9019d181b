# Shell functions for scripts that look at a program in an X session (sourced, not run).

# Runs "$@" every 0.1 s until it succeeds, for at most 10 s.
eventually() {
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ $tries -lt 100 ] || return 1
        sleep 0.1
    done
}

# The visible windows of program NAME at least 300 pixels wide: its main window.
main_window() {
    for id in $(xdotool search --onlyvisible --classname "$1" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        [ "$WIDTH" -lt 300 ] || { echo "$id"; return 0; }
    done
    return 1
}

# How many windows of program NAME are visible.
visible_count() {
    xdotool search --onlyvisible --classname "$1" 2>/dev/null | wc -l
}

# The window of program NAME inside the tray host's panel, with a size: "WIDTH HEIGHT X Y",
# X and Y on the screen.
tray_icon() {
    for panel in $(xdotool search --class trayer); do
        found=$(xwininfo -tree -id "$panel" |
            sed -n "s/.*\"$1\": .*  \([0-9]*\)x\([0-9]*\)+-*[0-9]*+-*[0-9]*  +\(-*[0-9]*\)+\(-*[0-9]*\).*/\1 \2 \3 \4/p" |
            awk '$1 > 0 && $2 > 0 { print; exit }')
        [ -z "$found" ] || { echo "$found"; return 0; }
    done
    return 1
}
