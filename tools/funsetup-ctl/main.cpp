// funsetup-ctl: the unit's settings from a script. Reads and writes the
// settings store of a device root, and speaks to the MCU on the window bus.
#include <cstdio>
#include <string>
#include <vector>

#include "app/host_options.h"
#include "platform/base/version.h"
#include "tools/funsetup-ctl/bus_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ctl::BusCommandContext context{DefaultDeviceRoot(), false};
  if (args.empty() || args[0] == "--help") {
    std::fputs("Usage: funsetup-ctl [--root DIR] COMMAND ...\n", stdout);
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version") {
    std::printf("funsetup-ctl %s\n", kProgramVersion);
    return 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "mcu") return ctl::RunMcu(context, args);
  if (command == "monitor") return ctl::RunMonitor(context, args);
  std::fprintf(stderr, "funsetup-ctl: unknown command %s\n", command.c_str());
  return 2;
}
