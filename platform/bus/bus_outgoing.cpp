// Our calls to other processes: looking windows up, sending and posting to them.
// Every wait is bounded by the send timeout, so a process that does not answer costs at most that.
#include <algorithm>
#include <cstdlib>

#include "platform/base/utf.h"
#include "platform/bus/bus.h"
#include "platform/bus/bus_windows.h"
#include "platform/bus/names.h"
#include "platform/bus/trust.h"
#include "platform/dbg/dbg.h"

namespace bus {

namespace {

// How long a lookup still listens for a process remembered as silent.
constexpr std::chrono::milliseconds kSilentGrace{20};

}  // namespace

bool BusWindows::QueuePost(const std::string& dest, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Message m = NewWindowMessage(m_bus, dest, WindowCall::kPost, hwnd, msg, wParam, lParam);
  return m && sd_bus_send(m_bus, m.get(), nullptr) >= 0;
}

void BusWindows::SyncTitleNames() {
  if (m_broken) return;
  std::vector<std::u16string> titles;
  for (HWND h : GetTopLevelWindows()) titles.push_back(GetWindowTextW(h));
  m_titles.Update(m_bus, titles);
}

// Two round trips whatever the size of the bus: the daemon names the title's claimants (and the
// holder of a reserved name), then each claimant's window list confirms the title.
HWND BusWindows::Find(const std::u16string& windowName) {
  if (m_broken || windowName.empty()) return 0;
  Drain();  // window changes already on their way may make a remembered absence stale
  if (m_peers.IsKnownAbsent(windowName)) return 0;
  auto deadline = Deadline();
  const unsigned changesAtStart = m_peers.ChangeCount();
  const std::string* reserved = ReservedNameFor(windowName);
  FollowName(TitleNameFor(windowName));
  if (reserved) FollowName(*reserved);
  PendingCall queue, holder;
  if (!queue.Start(m_bus, NewDaemonCall(m_bus, "ListQueuedOwners", TitleNameFor(windowName)))) return 0;
  if (reserved && !holder.Start(m_bus, NewDaemonCall(m_bus, "GetNameOwner", *reserved))) return 0;
  if (!WaitFor([&] { return queue.Done() && (!reserved || holder.Done()); }, deadline, false)) return 0;
  std::vector<std::string> claimants;
  for (std::string& n : ReadNames(queue.Reply()))
    if (n != m_unique) claimants.push_back(std::move(n));
  std::vector<std::string> trusted = reserved ? ReadNames(holder.Reply()) : std::vector<std::string>();
  const std::vector<std::string>& candidates = trusted.empty() ? claimants : trusted;
  if (candidates.empty()) {
    m_peers.NoteAbsent(windowName, changesAtStart);
    return 0;
  }

  std::string wanted = utf::ToUtf8(windowName);
  size_t n = candidates.size();
  std::vector<DWORD> ids(n);
  std::vector<std::unique_ptr<PendingCall>> calls(n);
  std::vector<HWND> confirmed(n, 0);
  std::vector<bool> read(n, false);
  for (size_t i = 0; i < n; ++i) {
    ids[i] = m_peers.IdOf(candidates[i]);
    calls[i] = std::make_unique<PendingCall>();
    if (!calls[i]->Start(m_bus, NewListWindows(m_bus, candidates[i]))) read[i] = true;
  }
  // The first claimant in the daemon's order wins. A silent one gets a short grace only, enough for one
  // that has come back to answer and so show life.
  bool waitSilent = true;
  auto decided = [&] {
    for (size_t i = 0; i < n; ++i) {
      if (read[i] || !calls[i]->Done()) continue;
      read[i] = true;
      TakeWindowList(ids[i], calls[i]->Reply(), [&](HWND h, const char* title) {
        if (!confirmed[i] && wanted == title) confirmed[i] = h;
      });
    }
    for (size_t i = 0; i < n; ++i) {
      if (confirmed[i]) return true;
      if (!read[i] && (waitSilent || !m_peers.IsSilent(ids[i]))) return false;
    }
    return true;
  };
  bool anySilent = std::any_of(ids.begin(), ids.end(), [&](DWORD id) { return m_peers.IsSilent(id); });
  if (!WaitFor(decided, anySilent ? std::min(deadline, Clock::now() + kSilentGrace) : deadline, false)) {
    waitSilent = false;
    WaitFor(decided, deadline, false);
  }
  for (size_t i = 0; i < n; ++i)
    if (!read[i] && !m_peers.IsSilent(ids[i])) {
      m_peers.MarkSilent(ids[i]);
      NKDbgPrintfW(u"bus: %s did not list its windows in %d ms; not waited for until it answers\n",
                   utf::FromUtf8(candidates[i]).c_str(), SendTimeoutMs());
    }
  size_t first = std::find_if(confirmed.begin(), confirmed.end(), [](HWND h) { return h != 0; }) - confirmed.begin();
  if (reserved && trusted.empty() && claimants.size() > 1) {
    std::u16string all;
    for (const std::string& c : claimants) all += u" " + utf::FromUtf8(c);
    NKDbgPrintfW(u"bus: nobody holds %s; \"%s\" claimed by%s; taking %s\n", utf::FromUtf8(*reserved).c_str(),
                 windowName.c_str(), all.c_str(), first < n ? utf::FromUtf8(candidates[first]).c_str() : u"none");
  }
  if (first == n) return 0;
  FollowPeer(ids[first]);
  return m_peers.LocalHandle(ids[first], confirmed[first]);
}

std::vector<HWND> BusWindows::WindowsOf(DWORD id) {
  std::vector<HWND> out;
  if (m_broken || m_peers.IsGone(id)) return out;
  FollowPeer(id);
  PendingCall c;
  if (!c.Start(m_bus, NewListWindows(m_bus, m_peers.NameOf(id)))) return out;
  Await(c, Deadline(), false);
  TakeWindowList(id, c.Reply(), [&](HWND h, const char*) { out.push_back(m_peers.LocalHandle(id, h)); });
  return out;
}

void BusWindows::StartListing(DWORD peer) {
  if (m_broken || m_peers.IsGone(peer)) return;
  m_peers.Heard(peer);
  m_peers.WindowsChangedSomewhere();
  // Nothing of it is in our table, so no handle can go stale: tell our windows, ask it nothing.
  if (!m_peers.HasWindows(peer)) {
    PostRemoteWindowsChanged();
    return;
  }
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
    TakeWindowList(peer, it->second->Reply(), [&](HWND h, const char*) { m_peers.LocalHandle(peer, h); });
    it = m_listings.erase(it);
    any = true;
  }
  // Posted once the table is current, so a window that looks again sees the change.
  if (any) PostRemoteWindowsChanged();
}

void BusWindows::TakeWindowList(DWORD peer, sd_bus_message* reply,
                                const std::function<void(HWND, const char*)>& visit) {
  std::vector<HWND> remotes;
  if (!ReadWindowList(reply, [&](HWND h, const char* title) {
        remotes.push_back(h);
        visit(h, title);
        return true;
      }))
    return;
  m_peers.Heard(peer);
  m_peers.Listed(peer, std::move(remotes));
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
    if (!m_broken) m_peers.MarkSilent(OwnerOf(hwnd));
    return false;
  }
  int32_t value = 0;
  if (!c.Ok() || sd_bus_message_read(c.Reply(), "i", &value) < 0) return false;
  m_peers.Heard(OwnerOf(hwnd));
  *result = value;
  return true;
}

BOOL BusWindows::Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND remote = 0;
  std::string dest = DestinationOf(hwnd, &remote);
  if (dest.empty()) return FALSE;
  return QueuePost(dest, remote, msg, wParam, lParam) && sd_bus_flush(m_bus) >= 0 ? TRUE : FALSE;
}

}  // namespace bus
