// Waiting on the connection. A send of ours waits here for its answer and meanwhile runs the
// messages other processes send to us (posted ones go to the queue), as the original platform
// does; the message loop comes here through the connection's wait source.
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "platform/base/utf.h"
#include "platform/bus/bus_windows.h"
#include "platform/bus/names.h"
#include "platform/bus/refusal_log.h"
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
  NKDbgPrintfW(u"bus: connection lost (%s); joining again when the bus is back\n", ErrorText(error).c_str());
  // A hung-up socket stays readable; leaving it in the loop would spin.
  if (m_busFd >= 0) RemoveWaitSource(m_busFd);
  m_busFd = -1;
  m_listings.clear();
  // Every other process's windows are out of reach now.
  PostRemoteWindowsChanged();
  m_backoff.Reset();
  ArmRejoin();
}

namespace {

void ArmTimer(int fd, int ms) {
  itimerspec when{};
  when.it_value.tv_sec = ms / 1000;
  when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  timerfd_settime(fd, 0, &when, nullptr);
}

void DrainTimer(int fd) {
  uint64_t n;
  while (read(fd, &n, sizeof n) > 0) {
  }
}

}  // namespace

void BusWindows::SayUnloggedLater() {
  if (m_unloggedFd < 0) {
    m_unloggedFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_unloggedFd < 0) return;  // the count then comes with the sender's next line
    AddWaitSource(m_unloggedFd, [this] {
      DrainTimer(m_unloggedFd);
      m_unloggedArmed = false;
      if (SayUnlogged()) SayUnloggedLater();
    });
  }
  m_unloggedArmed = true;
  ArmTimer(m_unloggedFd, 1000);
}

void BusWindows::ArmRejoin() {
  if (m_rejoinFd < 0) {
    m_rejoinFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_rejoinFd < 0) return;  // no timer: the process stays without a bus, as without a daemon at start
    AddWaitSource(m_rejoinFd, [this] {
      DrainTimer(m_rejoinFd);
      if (m_broken) TryRejoin();
    });
  }
  ArmTimer(m_rejoinFd, m_backoff.NextMs());
}

void BusWindows::TryRejoin() {
  std::string failed;
  Connection fresh = OpenConnection(m_address, OpenAs::kClient, &failed);
  if (!fresh) {
    ArmRejoin();
    return;
  }
  // What belonged to the old connection goes with it. Unique names are the new daemon's, and it hands
  // out the old ones again, so every process met before counts as gone.
  m_pending.clear();
  m_changed.clear();
  m_presenceChecks.clear();
  m_followed.clear();
  m_titles = TitleNames();
  m_objectSlot = sd_bus_slot_unref(m_objectSlot);
  m_broadcastMatch = sd_bus_slot_unref(m_broadcastMatch);
  sd_bus_flush_close_unref(m_bus);
  m_bus = fresh.release();
  m_peers.ForgetEveryone();
  m_broken = false;
  if (failed = Start(); !failed.empty()) {
    // Joined but not let in (a name, the object): as good as no bus; try again later.
    if (m_busFd >= 0) RemoveWaitSource(m_busFd);
    m_busFd = -1;
    m_broken = true;
    ArmRejoin();
    return;
  }
  NKDbgPrintfW(u"bus: joined again as %s (%s), attempt %d\n", utf::FromUtf8(m_unique).c_str(),
               utf::FromUtf8(m_wellKnown).c_str(), m_backoff.Tries());
  ClaimNames();
  // Our windows look again, as when a process they follow came back.
  PostRemoteWindowsChanged();
}

void BusWindows::RunDeferred() {
  while (!m_pending.empty()) {
    Incoming p = std::move(m_pending.front());
    m_pending.pop_front();
    m_peers.Heard(p.source);
    // Sends nest (a procedure may send and so run others), so each has its own slot.
    std::optional<std::string> refusal;
    std::optional<std::string>* outer = std::exchange(m_refusal, &refusal);
    LRESULT result = DeliverSentMessage(p.source, p.hwnd, p.msg, p.wParam, p.lParam);
    m_refusal = outer;
    // A send read before a loss (and a rejoin meanwhile) has nobody to answer.
    if (!m_broken && sd_bus_message_get_bus(p.call.get()) == m_bus) {
      if (refusal) sd_bus_reply_method_errorf(p.call.get(), SD_BUS_ERROR_INVALID_ARGS, "%s", refusal->c_str());
      else sd_bus_reply_method_return(p.call.get(), "i", result);
      sd_bus_flush(m_bus);
    }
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
  if (!m_unloggedArmed && AnyUnlogged()) SayUnloggedLater();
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
  if (m_broken) {
    // Without the loop's wait sources (a caller that pumps by hand), the next attempt is due here.
    pollfd p{m_rejoinFd, POLLIN, 0};
    if (m_rejoinFd >= 0 && poll(&p, 1, std::max(timeoutMs, 0)) > 0) {
      DrainTimer(m_rejoinFd);
      TryRejoin();
    }
    return;
  }
  if (m_pending.empty() && m_changed.empty())
    sd_bus_wait(m_bus, static_cast<uint64_t>(std::max(timeoutMs, 0)) * 1000u);
  OnReadable();
}

}  // namespace bus
