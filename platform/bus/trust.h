// Which process may own a window of a given title: the program installs the rule at start (the
// platform knows no title of the unit). A lookup of such a title accepts only the window of the
// process holding the reserved name while anyone holds it.
#pragma once

#include <string>

namespace bus {

// Replaces an earlier rule for the same title.
void TrustTitleOnlyFrom(const std::u16string& title, const std::string& reservedName);
// The reserved name for title, or nullptr when any process may own it.
const std::string* ReservedNameFor(const std::u16string& title);
// Forgets every rule (tests).
void ClearTitleTrust();

}  // namespace bus
