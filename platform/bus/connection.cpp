#include "platform/bus/connection.h"

#include <cstdlib>
#include <cstring>

namespace bus {

std::string ResolveAddress(const std::string& address) {
  if (!address.empty()) return address;
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
  if (const char* d = std::getenv("XDG_RUNTIME_DIR"); d && *d) return std::string("unix:path=") + d + "/bus";
  return "";
}

Connection OpenConnection(const std::string& address, OpenAs how, std::string* why) {
  const std::string where = ResolveAddress(address);
  if (where.empty()) {
    *why = "no session bus to join (neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set)";
    return nullptr;
  }
  sd_bus* b = nullptr;
  int r = sd_bus_new(&b);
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
