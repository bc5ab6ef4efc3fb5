/*
 * Keeps one process-wide list of message numbers, empty at first; installing replaces its contents
 * and a lookup scans it, so an empty list matches nothing.
 */
#include "platform/bus/accepted.h"

#include <algorithm>
#include <vector>

#include "platform/bus/bus.h"

namespace bus {

namespace {

std::vector<UINT>& Accepted() {
  static std::vector<UINT> accepted;
  return accepted;
}

}  // namespace

void AcceptFromOutside(std::span<const UINT> messages) { Accepted().assign(messages.begin(), messages.end()); }

bool IsAcceptedFromOutside(UINT message) {
  const std::vector<UINT>& a = Accepted();
  return std::find(a.begin(), a.end(), message) != a.end();
}

}  // namespace bus
