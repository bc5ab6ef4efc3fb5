// The store commands of funsetup-ctl. Each takes the options and its operands
// and returns the exit status: 0 success, 1 refused or failed, 2 bad usage
// (verify and diff have statuses of their own, listed in their --help).
#pragma once

#include <string>
#include <vector>

namespace ctl {

struct Options {
  bool json = false;
  bool yes = false;
  int waitSeconds = 0;
  std::string libDir;  // machine-number: the folder of AreaCode.dll; empty: the tool's own
};

using Operands = std::vector<std::string>;

int RunShow(const Options& options, const Operands& operands);
int RunGet(const Options& options, const Operands& operands);
int RunVerify(const Options& options, const Operands& operands);
int RunExport(const Options& options, const Operands& operands);
int RunDiff(const Options& options, const Operands& operands);
int RunSet(const Options& options, const Operands& operands);
int RunRepair(const Options& options, const Operands& operands);
int RunDefaults(const Options& options, const Operands& operands);
int RunImport(const Options& options, const Operands& operands);

// One line on stderr: "funsetup-ctl: COMMAND: why".
int Fail(const std::string& command, const std::string& why, int status);
// A line on stdout; false when it could not be written.
bool PrintLine(const std::string& line);

}  // namespace ctl
