// HWND_BROADCAST to other processes. A posted broadcast is one signal that the daemon hands to
// every process matching it, so its cost does not grow with the bus. A sent one must know that every
// window has handled it, so it calls each process that has a top-level window, all in flight at
// once; a process that let one reach its bound is not waited for again until it shows life.
#include <algorithm>

#include "platform/base/utf.h"
#include "platform/bus/accepted.h"
#include "platform/bus/bus.h"
#include "platform/bus/bus_windows.h"
#include "platform/bus/names.h"
#include "platform/bus/refusal_log.h"
#include "platform/bus/title_names.h"
#include "platform/dbg/dbg.h"

namespace bus {

int BusWindows::MatchBroadcasts() {
  return sd_bus_match_signal(m_bus, &m_broadcastMatch, nullptr, kObjectPath, kInterface, "Broadcast",
                             &BusWindows::OnBroadcast, this);
}

int BusWindows::OnBroadcast(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* self = static_cast<BusWindows*>(userdata);
  const char* sender = sd_bus_message_get_sender(m);
  uint32_t msg, wParam;
  int32_t lParam;
  // Our own broadcast has reached our windows already, inside the window system.
  if (!sender || self->m_unique == sender || sd_bus_message_read(m, "uui", &msg, &wParam, &lParam) < 0) return 0;
  if (!IsAcceptedFromOutside(msg)) {
    SayRefused(sender, dbg::Format(u"bus: dropped broadcast 0x%X from %s: not accepted from outside\n", msg,
                                   utf::FromUtf8(sender).c_str()));
    return 0;
  }
  DWORD id = self->m_peers.IdOf(sender);
  self->m_peers.Heard(id);
  DeliverPostedMessage(id, HWND_BROADCAST, msg, wParam, lParam);
  return 0;
}

void BusWindows::Broadcast(UINT msg, WPARAM wParam, LPARAM lParam, bool send) {
  if (m_broken) return;
  if (!send) {
    Message s = NewBroadcastSignal(m_bus, msg, wParam, lParam);
    if (s && sd_bus_send(m_bus, s.get(), nullptr) >= 0) sd_bus_flush(m_bus);
    return;
  }
  // Only processes with a top-level window can handle it; the daemon names them in one answer.
  auto deadline = Deadline();
  PendingCall owners;
  if (!owners.Start(m_bus, NewDaemonCall(m_bus, "ListQueuedOwners", kTopLevelName))) return;
  if (!WaitFor([&] { return owners.Done(); }, deadline, true)) return;
  Calls calls;
  std::vector<DWORD> ids;
  for (const std::string& n : ReadNames(owners.Reply())) {
    if (n == m_unique) continue;
    auto c = std::make_unique<PendingCall>();
    if (!c->Start(m_bus, NewWindowMessage(m_bus, n, WindowCall::kSend, HWND_BROADCAST, msg, wParam, lParam))) continue;
    calls.push_back(std::move(c));
    ids.push_back(m_peers.IdOf(n));
  }
  auto allDone = [&] {
    for (size_t i = 0; i < calls.size(); ++i)
      if (!calls[i]->Done() && !m_peers.IsSilent(ids[i])) return false;
    return true;
  };
  bool all = WaitFor(allDone, deadline, true);
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i]->Ok()) m_peers.Heard(ids[i]);
    else if (!calls[i]->Done()) m_peers.MarkSilent(ids[i]);
  }
  if (!all)
    NKDbgPrintfW(u"bus: broadcast 0x%X not answered by every process in %d ms\n", msg, SendTimeoutMs());
}

}  // namespace bus
