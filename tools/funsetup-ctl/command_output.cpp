// How every command speaks: results on stdout, one line per error on stderr, outside text in
// them shown escaped (JSON is escaped already and passes unchanged).
#include <cstdio>

#include "tools/funsetup-ctl/commands.h"
#include "tools/funsetup-ctl/shown_text.h"

namespace ctl {

int Fail(const std::string& command, const std::string& why, int status) {
  std::fprintf(stderr, "funsetup-ctl: %s: %s\n", ShownText(command).c_str(), ShownText(why).c_str());
  return status;
}

bool PrintLine(const std::string& line) {
  return std::fputs(ShownText(line).c_str(), stdout) >= 0 && std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
}

}  // namespace ctl
