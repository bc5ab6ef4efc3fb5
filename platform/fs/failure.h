// Which system call failed, on which file, and the system's error number:
// enough for one debug line that says why a write did not happen.
#pragma once

#include <string>

namespace fs {

struct Failure {
  std::string call;  // "open", "write", "fsync", "rename", ...
  std::string path;  // as the caller named it (host or device form)
  int error = 0;     // errno; 0 when the reason is unknown
};

// "rename \NandFlash\VAQFuns\Settings.ini: Is a directory"
std::string Describe(const Failure& failure);
// The reason alone: "Is a directory".
std::string Reason(const Failure& failure);

}  // namespace fs
