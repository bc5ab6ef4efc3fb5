#include "platform/fs/default_root.h"

#include <cstdlib>

namespace fs {

std::string StateFolder() {
  // Only an absolute setting counts: a relative one would move with the working directory.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/funsetup";
  const char* home = std::getenv("HOME");
  return std::string(home && home[0] == '/' ? home : "/tmp") + "/.local/state/funsetup";
}

std::string DefaultDeviceRoot() { return StateFolder() + "/device"; }

}  // namespace fs
