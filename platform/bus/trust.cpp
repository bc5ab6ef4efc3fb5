/*
 * Keeps a process-wide map from exact window title to the bus name its owner must hold.
 */
#include "platform/bus/trust.h"

#include <map>

namespace bus {

namespace {

std::map<std::u16string, std::string>& Rules() {
  static std::map<std::u16string, std::string> rules;
  return rules;
}

}  // namespace

void TrustTitleOnlyFrom(const std::u16string& title, const std::string& reservedName) {
  Rules()[title] = reservedName;
}

// The result points into the map, so it must not be kept past ClearTitleTrust.
const std::string* ReservedNameFor(const std::u16string& title) {
  auto it = Rules().find(title);
  return it == Rules().end() ? nullptr : &it->second;
}

void ClearTitleTrust() { Rules().clear(); }

}  // namespace bus
