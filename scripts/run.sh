#!/usr/bin/env bash
# Builds the program and starts the simulated unit: a private D-Bus session bus
# when none is there, the MCU transfer stand-in, then the setup dialog on the
# screen. Ending the dialog ends the rest. Extra arguments go to the dialog
# (for example --screen 1024x768 or --root DIR); see: build/app/bin/funsetup --help
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

build=build/app
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target funsetup mcu-transfer AreaCode >/dev/null
bin=$build/bin

root=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --root) root="${args[i + 1]:-}" ;;
    --root=*) root="${args[i]#--root=}" ;;
  esac
done
if [ -z "$root" ]; then
  root="${XDG_STATE_HOME:-$HOME/.local/state}/funsetup/device"
  args+=(--root "$root")
fi
mkdir -p "$root/NandFlash"

rundir=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$rundir"
}
trap cleanup EXIT

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  busdir=$rundir
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$busdir/bus" >/dev/null 2>&1 &
  pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$busdir/bus"
  for _ in $(seq 50); do [ -S "$busdir/bus" ] && break; sleep 0.05; done
fi

"$bin/mcu-transfer" --root "$root" --log "$rundir/mcu.log" 2>/dev/null &
pids+=($!)
# The dialog looks the MCU window up once, at start: let the stand-in open it first.
for _ in $(seq 100); do grep -q '^ready' "$rundir/mcu.log" 2>/dev/null && break; sleep 0.05; done

# The dialog itself; with no display it says so and writes its first screen to a PNG.
"$bin/funsetup" "${args[@]}"
