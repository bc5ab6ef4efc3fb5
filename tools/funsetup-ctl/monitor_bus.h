// Following the window bus from outside: every SendMessage, PostMessage and Broadcast of the
// windows' interface, as the daemon routes them, without joining as a window process.
#pragma once

#include <functional>
#include <string>

#include "tools/funsetup-ctl/monitor_format.h"

namespace ctl {

enum class FollowMode {
  Monitor,    // org.freedesktop.DBus.Monitoring.BecomeMonitor: the daemon's own user (or root) only
  Eavesdrop,  // an eavesdropping match, where the bus's policy allows it (ours does)
  Auto,       // Monitor, else Eavesdrop when the daemon refuses it
};

// Runs until SIGINT or SIGTERM (true) or until the bus fails or onMessage returns false (false,
// with *why when the bus failed). The signals are blocked and taken through a descriptor, so a stop
// arrives between two messages.
bool FollowBus(FollowMode mode, const std::function<bool(const BusMessage&)>& onMessage, std::string* why);

}  // namespace ctl
