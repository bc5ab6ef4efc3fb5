// Following the window bus from outside: every SendMessage, PostMessage and Broadcast of the
// windows' interface, as the daemon routes them, without joining as a window process.
#pragma once

#include <functional>
#include <string>

#include "tools/funsetup-ctl/monitor_format.h"

namespace ctl {

// dbus-daemon 1.10 and later grant either way to its own user and root only; older ones let the
// policy decide eavesdropping.
enum class FollowMode {
  Monitor,    // org.freedesktop.DBus.Monitoring.BecomeMonitor
  Eavesdrop,  // an eavesdropping match
  Auto,       // Monitor, else Eavesdrop when the daemon refuses it
};

// Runs until SIGINT or SIGTERM (true) or until onMessage returns false, there is no bus at the
// start or waiting fails (false, with *why for the last two). A bus lost on the way is waited for and joined again. The signals
// are blocked and taken through a descriptor, so a stop arrives between two messages.
bool FollowBus(FollowMode mode, const std::function<bool(const BusMessage&)>& onMessage, std::string* why);

}  // namespace ctl
