#include "platform/fs/default_root.h"

#include <cstdlib>

namespace fs {

std::string StateFolder() {
  // Only an absolute setting counts: a relative one would move with the working directory.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/funsetup";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/funsetup";
  return {};
}

std::string DefaultDeviceRoot() {
  const std::string state = StateFolder();
  return state.empty() ? state : state + "/device";
}

std::string DefaultDeviceRootShown() {
  const std::string root = DefaultDeviceRoot();
  return root.empty() ? "none while HOME is not set" : root;
}

std::string NoDefaultRootReason() {
  return "no device root: neither HOME nor XDG_STATE_HOME is an absolute path; give one with --root DIR";
}

}  // namespace fs
