// The commands of funsetup-ctl that speak on the window bus: the MCU items
// and the message monitor. main.cpp dispatches to them.
#pragma once

#include <string>
#include <vector>

namespace ctl {

struct BusCommandContext {
  std::string root;  // absolute device root
  bool json = false;
};

// args: what follows "mcu" ("get", "fm_sens", ...); "--json" and "--bus-timeout-ms N" may stand
// among them too. Returns the exit status: 0, 1 refused or failed, 2 bad usage.
int RunMcu(const BusCommandContext& context, const std::vector<std::string>& args);
// args: what follows "monitor" ("--eavesdrop", "--json"). Runs until SIGINT/SIGTERM; returns the
// exit status.
int RunMonitor(const BusCommandContext& context, const std::vector<std::string>& args);

// The --help texts of the two commands.
std::string McuHelp();
std::string MonitorHelp();

}  // namespace ctl
