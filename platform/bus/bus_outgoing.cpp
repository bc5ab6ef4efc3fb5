// Our calls to other processes: looking windows up, sending and posting to them, broadcasting.
// Every wait is bounded by the send timeout, so a process that does not answer costs at most that.
#include <algorithm>
#include <cstdlib>

#include "platform/base/utf.h"
#include "platform/bus/bus.h"
#include "platform/bus/bus_windows.h"
#include "platform/bus/names.h"
#include "platform/dbg/dbg.h"

namespace bus {

BusWindows::Calls BusWindows::CallEach(const std::vector<std::string>& dests,
                                       const std::function<Message(const std::string&)>& build) {
  Calls calls;
  for (const std::string& d : dests) {
    auto c = std::make_unique<PendingCall>();
    if (c->Start(m_bus, build(d))) calls.push_back(std::move(c));
  }
  return calls;
}

bool BusWindows::QueuePost(const std::string& dest, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Message m = NewWindowMessage(m_bus, dest, WindowCall::kPost, hwnd, msg, wParam, lParam);
  return m && sd_bus_send(m_bus, m.get(), nullptr) >= 0;
}

std::vector<std::string> BusWindows::PeerBusNames(Clock::time_point deadline) {
  std::vector<std::string> names;
  if (m_broken) return names;
  sd_bus_message* m = nullptr;
  sd_bus_message_new_method_call(m_bus, &m, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "ListNames");
  PendingCall c;
  if (!c.Start(m_bus, Message(m))) return names;
  Await(c, deadline, false);
  char** list = nullptr;
  if (!c.Ok() || sd_bus_message_read_strv(c.Reply(), &list) < 0) return names;
  std::string prefix = std::string(kNamePrefix) + ".";
  for (char** p = list; p && *p; ++p) {
    std::string n = *p;
    if (n.compare(0, prefix.size(), prefix) == 0 && n != m_wellKnown) names.push_back(n);
    free(*p);
  }
  free(list);
  return names;
}

HWND BusWindows::Find(const std::u16string& windowName) {
  auto deadline = Deadline();
  Calls calls = CallEach(PeerBusNames(deadline), [this](const std::string& n) { return NewListWindows(m_bus, n); });
  std::string wanted = utf::ToUtf8(windowName);
  HWND found = 0;
  std::vector<bool> read(calls.size(), false);
  // Any answer with the name ends the search: a process that does not answer must not hold it up.
  auto scan = [&] {
    bool all = true;
    for (size_t i = 0; i < calls.size() && !found; ++i) {
      if (!calls[i]->Done()) {
        all = false;
        continue;
      }
      if (read[i]) continue;
      read[i] = true;
      const char* owner = sd_bus_message_get_sender(calls[i]->Reply());
      if (!owner) continue;
      ReadWindowList(calls[i]->Reply(), [&](HWND h, const char* title) {
        if (wanted != title) return true;
        found = m_peers.LocalHandle(m_peers.IdOf(owner), h);
        return false;
      });
    }
    return found != 0 || all;
  };
  WaitFor(scan, deadline, false);
  return found;
}

std::vector<HWND> BusWindows::WindowsOf(DWORD id) {
  std::vector<HWND> out;
  if (m_broken || m_peers.IsGone(id)) return out;
  PendingCall c;
  if (!c.Start(m_bus, NewListWindows(m_bus, m_peers.NameOf(id)))) return out;
  Await(c, Deadline(), false);
  std::vector<HWND> remotes;
  if (ReadWindowList(c.Reply(), [&](HWND h, const char*) {
        remotes.push_back(h);
        out.push_back(m_peers.LocalHandle(id, h));
        return true;
      }))
    m_peers.Listed(id, remotes);
  return out;
}

void BusWindows::StartListing(DWORD peer) {
  if (m_broken || m_peers.IsGone(peer)) return;
  auto c = std::make_unique<PendingCall>();
  uint64_t boundUs = static_cast<uint64_t>(SendTimeoutMs()) * 1000u;
  if (c->Start(m_bus, NewListWindows(m_bus, m_peers.NameOf(peer)), boundUs))
    m_listings.emplace_back(peer, std::move(c));
}

void BusWindows::CollectListings() {
  bool any = false;
  for (auto it = m_listings.begin(); it != m_listings.end();) {
    if (!it->second->Done()) {
      ++it;
      continue;
    }
    DWORD peer = it->first;
    std::vector<HWND> remotes;
    if (ReadWindowList(it->second->Reply(), [&](HWND h, const char*) {
          remotes.push_back(h);
          m_peers.LocalHandle(peer, h);
          return true;
        }))
      m_peers.Listed(peer, remotes);
    it = m_listings.erase(it);
    any = true;
  }
  // Posted once the table is current, so a window that looks again sees the change.
  if (any) PostRemoteWindowsChanged();
}

bool BusWindows::Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result) {
  *result = 0;
  HWND remote = 0;
  std::string dest = DestinationOf(hwnd, &remote);
  if (dest.empty()) return false;
  PendingCall c;
  if (!c.Start(m_bus, NewWindowMessage(m_bus, dest, WindowCall::kSend, remote, msg, wParam, lParam))) return false;
  if (!Await(c, Deadline(timeoutMs), true)) {
    NKDbgPrintfW(u"bus: send 0x%X to %s not answered in %d ms\n", msg, utf::FromUtf8(dest).c_str(),
                 BoundMs(timeoutMs));
    return false;
  }
  int32_t value = 0;
  if (!c.Ok() || sd_bus_message_read(c.Reply(), "i", &value) < 0) return false;
  *result = value;
  return true;
}

BOOL BusWindows::Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND remote = 0;
  std::string dest = DestinationOf(hwnd, &remote);
  if (dest.empty()) return FALSE;
  return QueuePost(dest, remote, msg, wParam, lParam) && sd_bus_flush(m_bus) >= 0 ? TRUE : FALSE;
}

void BusWindows::Broadcast(UINT msg, WPARAM wParam, LPARAM lParam, bool send) {
  auto deadline = Deadline();
  std::vector<std::string> names = PeerBusNames(deadline);
  if (!send) {
    for (const std::string& n : names) QueuePost(n, HWND_BROADCAST, msg, wParam, lParam);
    if (!m_broken) sd_bus_flush(m_bus);
    return;
  }
  Calls calls = CallEach(names, [&](const std::string& n) {
    return NewWindowMessage(m_bus, n, WindowCall::kSend, HWND_BROADCAST, msg, wParam, lParam);
  });
  auto allDone = [&] { return std::all_of(calls.begin(), calls.end(), [](auto& c) { return c->Done(); }); };
  if (!WaitFor(allDone, deadline, true))
    NKDbgPrintfW(u"bus: broadcast 0x%X not answered by every process in %d ms\n", msg, SendTimeoutMs());
}

}  // namespace bus
