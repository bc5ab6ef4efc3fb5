#include "tools/funsetup-ctl/bus_commands.h"

#include <cstdio>

namespace ctl {

int RunMcu(const BusCommandContext&, const std::vector<std::string>&) {
  std::fputs("funsetup-ctl: mcu: not built yet\n", stderr);
  return 1;
}

int RunMonitor(const BusCommandContext&, const std::vector<std::string>&) {
  std::fputs("funsetup-ctl: monitor: not built yet\n", stderr);
  return 1;
}

std::string McuHelp() { return "Usage: funsetup-ctl mcu get ITEM... | mcu set ITEM=VALUE...\n"; }
std::string MonitorHelp() { return "Usage: funsetup-ctl monitor\n"; }

}  // namespace ctl
