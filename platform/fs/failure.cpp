/*
 * Turns a recorded failure into message text, with a fixed phrase when the error number is 0.
 */
#include "platform/fs/failure.h"

#include <cstring>

namespace fs {

std::string Reason(const Failure& failure) {
  return failure.error != 0 ? std::strerror(failure.error) : "reason unknown";
}

std::string Describe(const Failure& failure) { return failure.call + " " + failure.path + ": " + Reason(failure); }

}  // namespace fs
