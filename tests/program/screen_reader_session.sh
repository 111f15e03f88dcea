#!/usr/bin/env bash
# Runs Tolmeca on a desktop of its own - an X server, a session bus, the
# accessibility bus with its registry - and reads its planner from outside
# through AT-SPI, the way a screen reader does. Every process it starts ends
# with it, whether the checks pass or not.
#   screen_reader_session.sh TOLMECA_EXE CHECKS.py SESSION_BUS.conf
# Exits 77 (skipped) only when a program it needs is not installed.
set -euo pipefail
tolmeca=$1 checks=$2 bus_config=$3

missing=()
# Debian's own Python, which has pyatspi, whatever else is first on the PATH.
python=/usr/bin/python3
for program in Xvfb dbus-daemon dbus-send xdotool $python /usr/libexec/at-spi-bus-launcher /usr/libexec/at-spi2-registryd; do
  command -v "$program" >/dev/null || missing+=("$program")
done
$python -c 'import pyatspi' 2>/dev/null || missing+=("python3-pyatspi")
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIP: not installed: ${missing[*]} (scripts/setup installs them)"
  exit 77
fi

work=$(mktemp -d)
pids=()
# Nothing of the desktop that runs the suite: its accessibility bus, its
# runtime folder, its settings and data.
unset AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data

stop() {
  local status=$? i pid log
  # The newest first: Tolmeca, the registry, the accessibility bus, and the
  # session bus and the X server last, so none sees what it uses vanish.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ "$status" -ne 0 ]; then
    for log in "$work"/*.log; do
      if [ -s "$log" ]; then echo "--- ${log##*/}"; cat "$log"; fi
    done
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 1' INT TERM HUP

# Waits until the file that a program writes its address or display to is
# complete, or fails when the program ended first.
await_line() {
  local file=$1 pid=$2 what=$3
  for _ in $(seq 100); do
    [ -s "$file" ] && [ "$(tail -c1 "$file" | od -An -c | tr -d ' ')" = '\n' ] && return 0
    kill -0 "$pid" 2>/dev/null || { echo "FAIL: $what ended at once"; exit 1; }
    sleep 0.1
  done
  echo "FAIL: no $what within 10 seconds"
  exit 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
await_line "$work/display" $! "X server"
export DISPLAY=:$(cat "$work/display")

dbus-daemon --config-file="$bus_config" --nofork --print-address=3 3>"$work/bus" 2>"$work/session-bus.log" &
pids+=($!)
await_line "$work/bus" $! "session bus"
export DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus")

/usr/libexec/at-spi-bus-launcher --launch-immediately 2>"$work/accessibility-bus.log" &
pids+=($!)
launcher=$!
for attempt in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  kill -0 "$launcher" 2>/dev/null || { echo "FAIL: the accessibility bus launcher ended at once"; exit 1; }
  [ "$attempt" -lt 100 ] || { echo "FAIL: no accessibility bus within 10 seconds"; exit 1; }
  sleep 0.1
done
# The accessibility bus's own daemon (dbus-daemon or dbus-broker) is the
# launcher's child; it goes after the registry and before the launcher.
pids+=($(pgrep -P "$launcher" || true))

/usr/libexec/at-spi2-registryd >"$work/registry.log" 2>&1 &
pids+=($!)

$python "$checks" write-task "$work/task.ics"
QT_QPA_PLATFORM=offscreen "$tolmeca" --calendar "$work/calendar.sqlite" import "$work/task.ics" >/dev/null

QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$tolmeca" --calendar "$work/calendar.sqlite" 2>"$work/tolmeca.log" &
pids+=($!)
window=$!

# Well within the test's own time limit, so that the cleanup above runs;
# waited for in the background so that a signal stops it at once too.
timeout 60 $python "$checks" check "$work/task.ics" &
pids+=($!)
wait $!

# The checks close the window last; a fault or leak found as Tolmeca ends
# fails the test.
for attempt in $(seq 100); do
  kill -0 "$window" 2>/dev/null || break
  [ "$attempt" -lt 100 ] || { echo "FAIL: Tolmeca did not end within 10 seconds of File, Close"; exit 1; }
  sleep 0.1
done
wait "$window" || { echo "FAIL: Tolmeca ended with status $?"; exit 1; }
