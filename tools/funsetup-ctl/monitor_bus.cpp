#include "tools/funsetup-ctl/monitor_bus.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/bus/connection.h"
#include "platform/bus/names.h"
#include "platform/bus/wire.h"

namespace ctl {
namespace {

using bus::Connection;

// sd-bus reports a failure as a negative errno, so the sign is turned before the lookup: -EACCES
// gives the text for EACCES.
std::string Reason(int r) { return std::strerror(-r); }

// Rule("signal", true) gives eavesdrop=true,type='signal',interface='...', with the windows'
// interface in the last place.
std::string Rule(const char* type, bool eavesdrop) {
  return std::string(eavesdrop ? "eavesdrop=true," : "") + "type='" + type + "',interface='" + bus::kInterface + "'";
}

// 0 when the daemon took us as a monitor; -EACCES when it refused (not its user), else the failure.
int BecomeMonitor(sd_bus* b, std::string* why) {
  sd_bus_error e{};
  const int r = sd_bus_call_method(b, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
                                   "BecomeMonitor", &e, nullptr, "asu", 2, Rule("method_call", false).c_str(),
                                   Rule("signal", false).c_str(), 0u);
  if (r < 0) {
    const bool denied = sd_bus_error_has_name(&e, SD_BUS_ERROR_ACCESS_DENIED) || r == -EACCES || r == -EPERM;
    *why = std::string("the bus refused to take us as a monitor: ") + (e.message ? e.message : Reason(r));
    sd_bus_error_free(&e);
    return denied ? -EACCES : r;
  }
  return 0;
}

// Straight to the daemon: sd-bus's own match parser knows no eavesdrop key.
bool AddEavesdrop(sd_bus* b, std::string* why) {
  // A match rule holds one message type, hence two AddMatch calls. If the second fails the first
  // stays in force, until the caller drops the connection.
  for (const char* type : {"method_call", "signal"}) {
    sd_bus_error e{};
    const int r = sd_bus_call_method(b, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "AddMatch", &e, nullptr, "s", Rule(type, true).c_str());
    if (r < 0) {
      *why = std::string("the bus refused an eavesdropping match: ") + (e.message ? e.message : Reason(r));
      sd_bus_error_free(&e);
      return false;
    }
  }
  return true;
}

// A window message of our interface, read into *out; false for anything else.
bool Decode(sd_bus_message* m, BusMessage* out) {
  // Fills *out only partly before some of the false returns, so its contents count only when the
  // result is true.
  const char* iface = sd_bus_message_get_interface(m);
  const char* member = sd_bus_message_get_member(m);
  if (!iface || !member || std::strcmp(iface, bus::kInterface) != 0) return false;
  const char* sender = sd_bus_message_get_sender(m);
  const char* dest = sd_bus_message_get_destination(m);
  out->from = sender ? sender : "?";
  out->to = dest ? dest : "";
  uint32_t hwnd = 0, msg = 0, wParam = 0;
  int32_t lParam = 0;
  // Starts as a failure: a member that is neither of the two calls nor the signal leaves r at -1
  // and is dropped by the check below.
  int r = -1;
  if (sd_bus_message_is_method_call(m, bus::kInterface, "SendMessage") > 0 ||
      sd_bus_message_is_method_call(m, bus::kInterface, "PostMessage") > 0) {
    out->via = std::strcmp(member, "SendMessage") == 0 ? BusMessage::Via::Send : BusMessage::Via::Post;
    r = sd_bus_message_read(m, "uuui", &hwnd, &msg, &wParam, &lParam);
  } else if (sd_bus_message_is_signal(m, bus::kInterface, "Broadcast") > 0) {
    out->via = BusMessage::Via::Broadcast;
    // The signal carries no window handle, so hwnd keeps its 0.
    r = sd_bus_message_read(m, "uui", &msg, &wParam, &lParam);
  }
  if (r < 0) return false;  // ListWindows, WindowsChanged, or arguments the windows would refuse too
  out->hwnd = hwnd;
  out->message = msg;
  out->wParam = wParam;
  out->lParam = lParam;
  return true;
}

// Holds SIGINT and SIGTERM back for its lifetime and offers them as a descriptor that poll can
// wait on. The constructor saves the previous signal mask and the destructor puts it back.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&m_set);
    sigaddset(&m_set, SIGINT);
    sigaddset(&m_set, SIGTERM);
    // The signals must be blocked for signalfd to receive them; otherwise their default action
    // would end the process.
    sigprocmask(SIG_BLOCK, &m_set, &m_old);
    // Non-blocking, so that the read loop in Take ends once no signal is pending instead of
    // waiting for another.
    m_fd = signalfd(-1, &m_set, SFD_CLOEXEC | SFD_NONBLOCK);
  }
  ~StopSignals() {
    if (m_fd >= 0) close(m_fd);
    sigprocmask(SIG_SETMASK, &m_old, nullptr);
  }
  int Fd() const { return m_fd; }
  // Takes the pending stop, so that unblocking the signals afterwards does not deliver it again.
  bool Take() {
    signalfd_siginfo info;
    bool got = false;
    while (read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) got = true;
    return got;
  }

 private:
  sigset_t m_set, m_old;
  int m_fd = -1;
};

// A connection that follows the bus in the way mode asks; nullptr with *why when there is none.
Connection Join(FollowMode mode, std::string* why) {
  Connection bus;
  if (mode != FollowMode::Eavesdrop) {
    bus = bus::OpenConnection("", bus::OpenAs::kMonitor, why);
    if (!bus) return nullptr;
    const int r = BecomeMonitor(bus.get(), why);
    if (r == -EACCES && mode == FollowMode::Auto) bus.reset();
    else if (r < 0) return nullptr;
  }
  if (!bus) {
    const std::string monitorWhy = *why;
    bus = bus::OpenConnection("", bus::OpenAs::kClient, why);
    if (!bus) return nullptr;
    if (!AddEavesdrop(bus.get(), why)) {
      // dbus-daemon (1.10 and later) grants both to its own user and root only, whatever its policy says.
      if (mode == FollowMode::Auto) *why = monitorWhy + "; " + *why + " (only the daemon's user and root may follow it)";
      return nullptr;
    }
  }
  return bus;
}

enum class Followed { kStopped, kEnded, kLost, kFailed };

// Prints what passes until a stop, the end onMessage asks for, the loss of the bus or a failure.
Followed Follow(sd_bus* bus, StopSignals& stop, const std::function<bool(const BusMessage&)>& onMessage,
                std::string* why) {
  for (;;) {
    sd_bus_message* m = nullptr;
    const int r = sd_bus_process(bus, &m);
    const bus::Message held(m);
    if (r < 0) {
      *why = "the bus connection failed (" + Reason(r) + ")";
      return Followed::kLost;
    }
    if (m) {
      const bool gone = sd_bus_message_is_signal(m, "org.freedesktop.DBus.Local", "Disconnected") > 0;
      BusMessage decoded;
      const bool keepGoing = !Decode(m, &decoded) || onMessage(decoded);
      if (gone) {
        *why = "the bus went away";
        return Followed::kLost;
      }
      if (!keepGoing) return Followed::kEnded;
    }
    if (r > 0) continue;
    pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {stop.Fd(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) {
      *why = std::string("poll failed (") + std::strerror(errno) + ")";
      return Followed::kFailed;
    }
    if ((fds[1].revents & POLLIN) && stop.Take()) return Followed::kStopped;
  }
}

// True once a stop came within ms.
bool StopWithin(StopSignals& stop, int ms) {
  pollfd p{stop.Fd(), POLLIN, 0};
  return poll(&p, 1, ms) > 0 && stop.Take();
}

}  // namespace

bool FollowBus(FollowMode mode, const std::function<bool(const BusMessage&)>& onMessage, std::string* why) {
  StopSignals stop;
  if (stop.Fd() < 0) {
    *why = std::string("cannot watch SIGINT and SIGTERM (") + std::strerror(errno) + ")";
    return false;
  }
  // No bus at the start is the caller's mistake and said at once; a bus lost later is waited for.
  Connection bus = Join(mode, why);
  if (!bus) return false;
  for (;;) {
    switch (Follow(bus.get(), stop, onMessage, why)) {
      case Followed::kStopped:
        return true;
      case Followed::kEnded:
      case Followed::kFailed:
        return false;
      case Followed::kLost:
        break;
    }
    bus.reset();
    std::fprintf(stderr, "funsetup-ctl: monitor: %s; following it again when it is back\n", why->c_str());
    bus::Backoff backoff;
    std::string joinWhy;
    while (!bus) {
      if (StopWithin(stop, backoff.NextMs())) return true;
      bus = Join(mode, &joinWhy);
    }
    std::fprintf(stderr, "funsetup-ctl: monitor: following the bus again\n");
  }
}

}  // namespace ctl
