/*
 * Formats a Failure as one line; error 0 bypasses strerror, which would report success.
 */
#include "platform/fs/failure.h"

#include <cstring>

namespace fs {

std::string Describe(const Failure& failure) {
  const std::string reason = failure.error != 0 ? std::strerror(failure.error) : "reason unknown";
  return failure.call + " " + failure.path + ": " + reason;
}

}  // namespace fs
