// Following only what matters to this process. The daemon hands a NameOwnerChanged or WindowsChanged
// signal to every connection whose rule matches it, so a rule that matches everything makes each
// join and each window change cost a message to every process on the bus.
#include "platform/bus/bus_windows.h"
#include "platform/bus/names.h"
#include "platform/bus/wire.h"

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
  // The process may have left after its answer and before the daemon read our rule; the daemon reads
  // our calls in order, so a question sent after the rule covers that moment.
  Message check = NewDaemonCall(m_bus, "NameHasOwner", unique);
  uint64_t cookie = 0;
  if (check && sd_bus_call_async(m_bus, nullptr, check.get(), &BusWindows::OnPeerPresence, this, 0) >= 0 &&
      sd_bus_message_get_cookie(check.get(), &cookie) >= 0)
    m_presenceChecks[cookie] = unique;
}

// Returns 1 like every reply handler here: while the connection closes, sd-bus hands each waiting
// call a made-up error and reports the handler's value as its own, and 0 would read as "idle".
int BusWindows::OnPeerPresence(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* self = static_cast<BusWindows*>(userdata);
  uint64_t cookie = 0;
  if (sd_bus_message_get_reply_cookie(m, &cookie) < 0) return 1;
  auto it = self->m_presenceChecks.find(cookie);
  if (it == self->m_presenceChecks.end()) return 1;
  std::string name = std::move(it->second);
  self->m_presenceChecks.erase(it);
  int present = 1;  // an error answer proves nothing either way
  if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_read(m, "b", &present) < 0 || present) return 1;
  self->m_peers.WindowsChangedSomewhere();
  self->m_peers.MarkGone(name);
  PostRemoteWindowsChanged();
  return 1;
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
