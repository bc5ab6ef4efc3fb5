// Waiting on the connection. A send of ours waits here for its answer and meanwhile runs the
// messages other processes send to us (posted ones go to the queue), as the original platform
// does; the message loop comes here through the connection's wait source.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "platform/bus/bus_windows.h"
#include "platform/bus/names.h"
#include "platform/bus/wire.h"
#include "platform/dbg/dbg.h"

namespace bus {

bool BusWindows::Drain() {
  if (m_broken) return false;
  for (;;) {
    int r = sd_bus_process(m_bus, nullptr);
    if (r < 0) {
      Broken(r);
      return false;
    }
    if (r == 0) {
      CollectListings();
      return true;
    }
  }
}

void BusWindows::WaitOnBus(Clock::time_point deadline) {
  int events = sd_bus_get_events(m_bus);
  if (events < 0) {
    Broken(events);
    return;
  }
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // sd-bus's own deadline (a call's timeout) is CLOCK_MONOTONIC, as steady_clock is.
  uint64_t until = UINT64_MAX;
  if (sd_bus_get_timeout(m_bus, &until) >= 0 && until != UINT64_MAX) {
    auto nowUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
    auto busLeft = until > static_cast<uint64_t>(nowUs) ? (until - static_cast<uint64_t>(nowUs) + 999) / 1000 : 0;
    left = std::min<long long>(left, static_cast<long long>(busLeft));
  }
  WaitWhileBlocked(m_busFd, static_cast<short>(events), static_cast<int>(std::max<long long>(left, 0)));
}

void BusWindows::Broken(int error) {
  if (m_broken) return;
  m_broken = true;
  NKDbgPrintfW(u"bus: connection lost (%s)\n", ErrorText(error).c_str());
  // A hung-up socket stays readable; leaving it in the loop would spin.
  if (m_busFd >= 0) RemoveWaitSource(m_busFd);
  m_busFd = -1;
  m_listings.clear();
  // Every other process's windows are out of reach now.
  PostRemoteWindowsChanged();
}

void BusWindows::RunDeferred() {
  while (!m_pending.empty()) {
    Incoming p = m_pending.front();
    m_pending.pop_front();
    m_peers.Heard(p.source);
    // Sends nest (a procedure may send and so run others), so each has its own slot.
    std::optional<std::string> refusal;
    std::optional<std::string>* outer = std::exchange(m_refusal, &refusal);
    LRESULT result = DeliverSentMessage(p.source, p.hwnd, p.msg, p.wParam, p.lParam);
    m_refusal = outer;
    if (!m_broken) {
      if (refusal) sd_bus_reply_method_errorf(p.call, SD_BUS_ERROR_INVALID_ARGS, "%s", refusal->c_str());
      else sd_bus_reply_method_return(p.call, "i", result);
      sd_bus_flush(m_bus);
    }
    sd_bus_message_unref(p.call);
  }
  while (!m_changed.empty()) {
    DWORD id = m_changed.front();
    m_changed.pop_front();
    if (m_changedHook) {
      std::function<void(DWORD)> hook = m_changedHook;
      hook(id);
    }
  }
}

void BusWindows::AnnounceWindowsLater() {
  m_announce = true;
  Kick();
}

void BusWindows::OnReadable() {
  Drain();
  RunDeferred();
  if (m_announce && !m_broken) {
    m_announce = false;
    sd_bus_emit_signal(m_bus, kObjectPath, kInterface, "WindowsChanged", "");
    sd_bus_flush(m_bus);
  }
}

void BusWindows::Kick() {
  uint64_t one = 1;
  if (m_kickFd >= 0 && write(m_kickFd, &one, sizeof one) < 0) {
    // Only fails when the counter is full, and then a wake-up is pending anyway.
  }
}

bool BusWindows::WaitFor(const std::function<bool()>& done, Clock::time_point deadline, bool runSends) {
  bool ok = false;
  for (;;) {
    if (!Drain()) break;
    if (runSends) RunDeferred();
    if (done()) {
      ok = true;
      break;
    }
    if (Clock::now() >= deadline) break;
    WaitOnBus(deadline);
  }
  // What was read here but not run must still reach the loop, whose socket may now look idle.
  if (!m_pending.empty() || !m_changed.empty()) Kick();
  return ok;
}

bool BusWindows::Await(const PendingCall& call, Clock::time_point deadline, bool runSends) {
  return WaitFor([&call] { return call.Done(); }, deadline, runSends);
}

void BusWindows::Pump(int timeoutMs) {
  if (m_broken) return;
  if (m_pending.empty() && m_changed.empty())
    sd_bus_wait(m_bus, static_cast<uint64_t>(std::max(timeoutMs, 0)) * 1000u);
  OnReadable();
}

}  // namespace bus
