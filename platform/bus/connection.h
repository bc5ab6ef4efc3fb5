// Opening a connection to the bus our programs meet on. The window layer and funsetup-ctl's monitor
// both come here, so they find the same bus and say the same thing when there is none.
#pragma once

#include <systemd/sd-bus.h>

#include <memory>
#include <string>

namespace bus {

struct BusClose {
  void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
using Connection = std::unique_ptr<sd_bus, BusClose>;

// address, else DBUS_SESSION_BUS_ADDRESS, else the user's bus in XDG_RUNTIME_DIR (or /run/user/UID).
std::string ResolveAddress(const std::string& address);

enum class OpenAs { kClient, kMonitor };
// nullptr, with *why ("no bus to join at ... (reason)"), when the bus cannot be reached.
Connection OpenConnection(const std::string& address, OpenAs how, std::string* why);

// Waits between attempts to join a bus that went away: short at first, since a restarted daemon is
// usually back at once, then doubling up to a ceiling, so an absent bus costs one attempt a while.
class Backoff {
 public:
  static constexpr int kFirstMs = 50;
  static constexpr int kLongestMs = 2000;
  int NextMs() {
    int ms = m_ms;
    m_ms = m_ms * 2 > kLongestMs ? kLongestMs : m_ms * 2;
    ++m_tries;
    return ms;
  }
  int Tries() const { return m_tries; }
  void Reset() { *this = Backoff(); }

 private:
  int m_ms = kFirstMs;
  int m_tries = 0;
};

}  // namespace bus
