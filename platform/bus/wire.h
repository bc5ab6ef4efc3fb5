// The shapes of our messages on the bus, as docs/bus-interface.md writes them down: a window
// message is (hwnd, msg, wParam, lParam) as "uuui", a window list is "a(us)" of handle and title.
#pragma once

#include <systemd/sd-bus.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace bus {

struct MessageUnref {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// sd-bus reports a failure as a negative errno value.
std::u16string ErrorText(int negErrno);

// ":1.42" -> "org.funsetup.Windows.U1_42": unique on the bus because the unique name is.
std::string WellKnownNameFor(const std::string& unique);

enum class WindowCall { kSend, kPost };
// A SendMessage or PostMessage call to dest's windows object; a post asks for no reply.
// nullptr when it cannot be built.
Message NewWindowMessage(sd_bus* bus, const std::string& dest, WindowCall how, HWND hwnd, UINT msg, WPARAM wParam,
                         LPARAM lParam);
// A method call to the bus daemon with one string argument (GetNameOwner, ListQueuedOwners).
Message NewDaemonCall(sd_bus* bus, const char* member, const std::string& arg);
// The posted broadcast: one signal the daemon hands to every process that matches it.
Message NewBroadcastSignal(sd_bus* bus, UINT msg, WPARAM wParam, LPARAM lParam);
// The names of a GetNameOwner ("s") or ListQueuedOwners ("as") reply; empty for an error reply.
std::vector<std::string> ReadNames(sd_bus_message* reply);
// A ListWindows call to dest's windows object.
Message NewListWindows(sd_bus* bus, const std::string& dest);
// What is read of one ListWindows reply: a process of the unit has a handful of top-level windows,
// and a peer that lists more must not cost us time or memory in proportion. Entries past the first
// kMaxListedWindows are not read; an entry whose title is longer than kMaxTitleBytes counts toward
// that but is skipped (no title of ours is that long, so it can match no lookup).
inline constexpr size_t kMaxListedWindows = 1024;
inline constexpr size_t kMaxTitleBytes = 256;
// Calls visit(handle, title) for each window of a ListWindows reply, within the bounds above, until
// visit returns false; false when the reply is an error or does not have the list's shape.
bool ReadWindowList(sd_bus_message* reply, const std::function<bool(HWND, const char*)>& visit);

}  // namespace bus
