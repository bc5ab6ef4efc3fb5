// How a failed start of the keypad's helper reaches its caller, which depends on the host.
#pragma once

#include <string>

namespace test_support {

// posix_spawn reports an exec that fails ("cannot run PATH (Permission denied)"). Under
// qemu-user it runs the child as a plain fork, the failure cannot reach the caller, and the
// child ends with status 127 as a shell's would: the same failure, told another way.
inline bool HelperExecFailedInChild(const std::string& why) {
  return why == "AreaCode.dll: funsetup-areacode ended with exit status 127\n";
}

}  // namespace test_support
