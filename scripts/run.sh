#!/usr/bin/env bash
# Builds the program and starts the simulated unit: a private D-Bus session bus
# when none is there, the MCU transfer stand-in, then the setup dialog on the
# screen (X11 or Wayland, whichever the environment offers). Ending the dialog,
# or this script, ends the rest. Extra arguments go to the dialog (for example
# --screen 1024x768 or --root DIR); see: build/app/bin/funsetup --help
#
# FUNSETUP_BIN_DIR=DIR uses the programs already built in DIR instead of building.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${FUNSETUP_BIN_DIR:-}" ]; then
  bin=$FUNSETUP_BIN_DIR
else
  ./scripts/deps.sh
  build=build/app
  echo "run: building in $build" >&2
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$(nproc)" --target funsetup funsetup-areacode funsetup-ctl mcu-transfer AreaCode >&2
  bin=$build/bin
fi

state="${XDG_STATE_HOME:-$HOME/.local/state}/funsetup"
root=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --root) root="${args[i + 1]:-}" ;;
    --root=*) root="${args[i]#--root=}" ;;
  esac
done
if [ -z "$root" ]; then
  root="$state/device"
  args+=(--root "$root")
fi
mkdir -p "$root/NandFlash"
# The logs stay after the run, for a look afterwards.
logs="$state/logs"
mkdir -p "$logs"

rundir=$(mktemp -d)
pids=()
cleanup() {
  trap - EXIT INT TERM HUP
  # Last started first, each gone before the next: mcu-transfer ends on its bus, not after it.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$rundir"
}
trap cleanup EXIT
# A signal to the script ends the dialog and the rest with it; never an orphan.
trap 'cleanup; exit 143' TERM
trap 'cleanup; exit 130' INT
trap 'cleanup; exit 129' HUP

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$rundir/bus" >"$logs/dbus.log" 2>&1 &
  pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$rundir/bus"
  for _ in $(seq 50); do [ -S "$rundir/bus" ] && break; sleep 0.05; done
  echo "run: private bus at $DBUS_SESSION_BUS_ADDRESS" >&2
else
  echo "run: on the bus at $DBUS_SESSION_BUS_ADDRESS" >&2
fi

: >"$logs/mcu.log"
"$bin/mcu-transfer" --root "$root" --log "$logs/mcu.log" 2>"$logs/mcu.stderr" &
pids+=($!)
echo "run: mcu-transfer (pid $!) logs to $logs/mcu.log and $logs/mcu.stderr" >&2
# The dialog looks the MCU window up once, at start: let the stand-in open it first.
for _ in $(seq 100); do grep -q '^ready' "$logs/mcu.log" 2>/dev/null && break; sleep 0.05; done

# The dialog itself; with no display it says so and writes its first screen to a PNG.
echo "run: funsetup on $root; its debug output follows" >&2
"$bin/funsetup" "${args[@]}" &
dialog=$!
pids+=("$dialog")
# wait returns at once when a trapped signal comes in, so the traps above run.
status=0
wait "$dialog" || status=$?
exit "$status"
