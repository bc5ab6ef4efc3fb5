// How every store command speaks: results on stdout, one line per error on stderr.
#include <cstdio>

#include "tools/funsetup-ctl/commands.h"

namespace ctl {

int Fail(const std::string& command, const std::string& why, int status) {
  std::fprintf(stderr, "funsetup-ctl: %s: %s\n", command.c_str(), why.c_str());
  return status;
}

bool PrintLine(const std::string& line) {
  return std::fputs(line.c_str(), stdout) >= 0 && std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
}

}  // namespace ctl
