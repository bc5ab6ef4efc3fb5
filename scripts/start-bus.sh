#!/bin/sh
# A session bus for the dialog and mcu-transfer. Prints shell lines to eval:
#   eval "$(scripts/start-bus.sh)"      the bus in DBUS_SESSION_BUS_ADDRESS, or a private one started now
#   eval "$(scripts/start-bus.sh --stop)"   ends the private one started before (FUNSETUP_BUS_PID)
set -eu

if [ "${1:-}" = "--stop" ]; then
  if [ -n "${FUNSETUP_BUS_PID:-}" ]; then
    kill "$FUNSETUP_BUS_PID" 2>/dev/null || true
    echo "unset DBUS_SESSION_BUS_ADDRESS FUNSETUP_BUS_PID"
  fi
  exit 0
fi

if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  printf "export DBUS_SESSION_BUS_ADDRESS='%s'\n" "$DBUS_SESSION_BUS_ADDRESS"
  exit 0
fi

if ! command -v dbus-daemon >/dev/null 2>&1; then
  echo "start-bus.sh: dbus-daemon not found (Debian package dbus-daemon)" >&2
  exit 1
fi
# Address on the first line, process id on the second.
out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null)
addr=$(printf '%s\n' "$out" | sed -n 1p)
pid=$(printf '%s\n' "$out" | sed -n 2p)
if [ -z "$addr" ] || [ -z "$pid" ]; then
  echo "start-bus.sh: dbus-daemon did not start" >&2
  exit 1
fi
printf "export DBUS_SESSION_BUS_ADDRESS='%s'\n" "$addr"
printf "export FUNSETUP_BUS_PID=%s\n" "$pid"
