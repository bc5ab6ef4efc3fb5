// Following only what matters to this process. The daemon hands a NameOwnerChanged or WindowsChanged
// signal to every connection whose rule matches it, so a rule that matches everything makes each
// join and each window change cost a message to every process on the bus.
#include "platform/bus/bus_windows.h"
#include "platform/bus/names.h"

namespace bus {

void BusWindows::FollowName(const std::string& name) {
  if (m_broken || !m_followed.insert(name).second) return;
  std::string rule = "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                     "member='NameOwnerChanged',arg0='" + name + "'";
  // Floating: it lives as long as the connection. Sent before the lookup that needs it, so no claim
  // falls between the daemon's answer and the rule.
  sd_bus_add_match_async(m_bus, nullptr, rule.c_str(), &BusWindows::OnFollowedOwnerChanged, nullptr, this);
}

void BusWindows::FollowPeer(DWORD peer) {
  std::string unique = m_peers.NameOf(peer);
  if (m_broken || unique.empty() || m_followed.count(unique)) return;
  FollowName(unique);
  std::string rule = "type='signal',sender='" + unique + "',path='" + kObjectPath + "',interface='" + kInterface +
                     "',member='WindowsChanged'";
  sd_bus_add_match_async(m_bus, nullptr, rule.c_str(), &BusWindows::OnWindowsChanged, nullptr, this);
}

int BusWindows::OnFollowedOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* self = static_cast<BusWindows*>(userdata);
  const char *name, *oldOwner, *newOwner;
  if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
  self->m_peers.WindowsChangedSomewhere();
  if (name[0] == ':') {
    if (!*newOwner) self->m_peers.MarkGone(name);
    PostRemoteWindowsChanged();
    return 0;
  }
  // A title we looked up found a claimant: to the program, that process's windows changed. A title
  // given up needs nothing here: if we hold windows of its owner, its own WindowsChanged follows.
  if (*newOwner && self->m_unique != newOwner) {
    self->m_changed.push_back(self->m_peers.IdOf(newOwner));
    PostRemoteWindowsChanged();
  }
  return 0;
}

}  // namespace bus
