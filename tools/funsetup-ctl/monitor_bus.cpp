#include "tools/funsetup-ctl/monitor_bus.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/bus/names.h"

namespace ctl {
namespace {

struct BusUnref {
  void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
using BusPtr = std::unique_ptr<sd_bus, BusUnref>;

std::string Reason(int r) { return std::strerror(-r); }

// The bus our programs join: DBUS_SESSION_BUS_ADDRESS, else the user's session bus.
std::string BusAddress() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
  if (const char* d = std::getenv("XDG_RUNTIME_DIR"); d && *d) return std::string("unix:path=") + d + "/bus";
  return "";
}

BusPtr Open(const std::string& address, bool monitor, std::string* why) {
  sd_bus* b = nullptr;
  int r = sd_bus_new(&b);
  BusPtr bus(b);
  if (r >= 0) r = sd_bus_set_address(b, address.c_str());
  if (r >= 0) r = sd_bus_set_bus_client(b, 1);
  if (r >= 0 && monitor) r = sd_bus_set_monitor(b, 1);
  if (r >= 0) r = sd_bus_start(b);
  if (r < 0) {
    *why = "no bus to join at " + address + " (" + Reason(r) + ")";
    return nullptr;
  }
  return bus;
}

std::string Rule(const char* type, bool eavesdrop) {
  return std::string(eavesdrop ? "eavesdrop=true," : "") + "type='" + type + "',interface='" + bus::kInterface + "'";
}

// 0 when the daemon took us as a monitor; -EACCES when it refused (not its user), else the failure.
int BecomeMonitor(sd_bus* b, std::string* why) {
  sd_bus_message* call = nullptr;
  int r = sd_bus_message_new_method_call(b, &call, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus.Monitoring", "BecomeMonitor");
  if (r >= 0) r = sd_bus_message_append(call, "asu", 2, Rule("method_call", false).c_str(),
                                        Rule("signal", false).c_str(), 0u);
  sd_bus_error e{};
  sd_bus_message* reply = nullptr;
  if (r >= 0) r = sd_bus_call(b, call, 0, &e, &reply);
  sd_bus_message_unref(call);
  sd_bus_message_unref(reply);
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
  const char* iface = sd_bus_message_get_interface(m);
  const char* member = sd_bus_message_get_member(m);
  if (!iface || !member || std::strcmp(iface, bus::kInterface) != 0) return false;
  const char* sender = sd_bus_message_get_sender(m);
  const char* dest = sd_bus_message_get_destination(m);
  out->from = sender ? sender : "?";
  out->to = dest ? dest : "";
  uint32_t hwnd = 0, msg = 0, wParam = 0;
  int32_t lParam = 0;
  int r = -1;
  if (sd_bus_message_is_method_call(m, bus::kInterface, "SendMessage") > 0 ||
      sd_bus_message_is_method_call(m, bus::kInterface, "PostMessage") > 0) {
    out->via = std::strcmp(member, "SendMessage") == 0 ? BusMessage::Via::Send : BusMessage::Via::Post;
    r = sd_bus_message_read(m, "uuui", &hwnd, &msg, &wParam, &lParam);
  } else if (sd_bus_message_is_signal(m, bus::kInterface, "Broadcast") > 0) {
    out->via = BusMessage::Via::Broadcast;
    r = sd_bus_message_read(m, "uui", &msg, &wParam, &lParam);
  }
  if (r < 0) return false;  // ListWindows, WindowsChanged, or arguments the windows would refuse too
  out->hwnd = hwnd;
  out->message = msg;
  out->wParam = wParam;
  out->lParam = lParam;
  return true;
}

class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&m_set);
    sigaddset(&m_set, SIGINT);
    sigaddset(&m_set, SIGTERM);
    sigprocmask(SIG_BLOCK, &m_set, &m_old);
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

}  // namespace

bool FollowBus(FollowMode mode, const std::function<bool(const BusMessage&)>& onMessage, std::string* why) {
  StopSignals stop;
  if (stop.Fd() < 0) {
    *why = std::string("cannot watch SIGINT and SIGTERM (") + std::strerror(errno) + ")";
    return false;
  }
  const std::string address = BusAddress();
  if (address.empty()) {
    *why = "no session bus to join (no bus address: DBUS_SESSION_BUS_ADDRESS and the user's runtime folder are "
           "both unset)";
    return false;
  }
  BusPtr bus;
  if (mode != FollowMode::Eavesdrop) {
    bus = Open(address, true, why);
    if (!bus) return false;
    const int r = BecomeMonitor(bus.get(), why);
    if (r == -EACCES && mode == FollowMode::Auto) bus.reset();
    else if (r < 0) return false;
  }
  if (!bus) {
    const std::string monitorWhy = *why;
    bus = Open(address, false, why);
    if (!bus) return false;
    if (!AddEavesdrop(bus.get(), why)) {
      // dbus-daemon (1.10 and later) grants both to its own user and root only, whatever its policy says.
      if (mode == FollowMode::Auto) *why = monitorWhy + "; " + *why + " (only the daemon's user and root may follow it)";
      return false;
    }
  }
  for (;;) {
    sd_bus_message* m = nullptr;
    const int r = sd_bus_process(bus.get(), &m);
    if (r < 0) {
      *why = "the bus connection failed (" + Reason(r) + ")";
      return false;
    }
    if (m) {
      const bool gone = sd_bus_message_is_signal(m, "org.freedesktop.DBus.Local", "Disconnected") > 0;
      BusMessage decoded;
      const bool keepGoing = !Decode(m, &decoded) || onMessage(decoded);
      sd_bus_message_unref(m);
      if (gone) {
        *why = "the bus went away";
        return false;
      }
      if (!keepGoing) return false;
    }
    if (r > 0) continue;
    pollfd fds[2] = {{sd_bus_get_fd(bus.get()), static_cast<short>(sd_bus_get_events(bus.get())), 0},
                     {stop.Fd(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) {
      *why = std::string("poll failed (") + std::strerror(errno) + ")";
      return false;
    }
    if ((fds[1].revents & POLLIN) && stop.Take()) return true;
  }
}

}  // namespace ctl
