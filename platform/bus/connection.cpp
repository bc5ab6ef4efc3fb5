/*
 * Picks the bus address and starts an sd-bus connection to it, as an ordinary client or as a
 * monitor, handing the caller either an owned connection or the reason there is none.
 */
#include "platform/bus/connection.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace bus {

std::string ResolveAddress(const std::string& address) {
  if (!address.empty()) return address;
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
  if (const char* d = std::getenv("XDG_RUNTIME_DIR"); d && *d) return std::string("unix:path=") + d + "/bus";
  // Where sd-bus itself looks for the user's bus without XDG_RUNTIME_DIR.
  return "unix:path=/run/user/" + std::to_string(getuid()) + "/bus";
}

Connection OpenConnection(const std::string& address, OpenAs how, std::string* why) {
  const std::string where = ResolveAddress(address);
  sd_bus* b = nullptr;
  int r = sd_bus_new(&b);
  // Owned from here on, so the failing return below releases it too. Each later step runs only
  // while r is not negative, so r keeps the first error.
  Connection bus(b);
  if (r >= 0) r = sd_bus_set_address(b, where.c_str());
  if (r >= 0) r = sd_bus_set_bus_client(b, 1);
  if (r >= 0 && how == OpenAs::kMonitor) r = sd_bus_set_monitor(b, 1);
  if (r >= 0) r = sd_bus_start(b);
  if (r < 0) {
    *why = "no bus to join at " + where + " (" + std::strerror(-r) + ")";
    return nullptr;
  }
  return bus;
}

}  // namespace bus
