// What other processes may deliver: only what the program installed, and nothing before it does.
#include "platform/bus/accepted.h"

#include <gtest/gtest.h>

#include <vector>

#include "mcu/mcu_protocol.h"
#include "platform/bus/bus.h"
#include "platform/win/win.h"

namespace bus {
namespace {

// Input-like messages that must never get in from outside, and numbers next to the protocol's.
const std::vector<UINT> kNeverFromOutside = {WM_COMMAND, BM_SETCHECK, BM_CLICK, WM_SETTEXT, WM_DESTROY, WM_QUIT,
                                             WM_SETFONT, WM_USER,     WM_APP,   MSG_MCUSETRETURN + 1};

// Each step installs a list, then asks about messages; the steps run in order, so a later
// install must replace the earlier one rather than add to it.
struct Step {
  const char* what;
  std::vector<UINT> installed;
  std::vector<UINT> accepted;
  std::vector<UINT> refused;
};

TEST(AcceptedFromOutside, OnlyWhatTheProgramInstalled) {
  const std::vector<UINT> protocol(std::begin(mcu::kMessagesFromOutside), std::end(mcu::kMessagesFromOutside));
  std::vector<UINT> allOfThem = protocol;
  allOfThem.insert(allOfThem.end(), kNeverFromOutside.begin(), kNeverFromOutside.end());

  const Step steps[] = {
      {"nothing installed yet", {}, {}, allOfThem},
      {"the MCU protocol", protocol, protocol, kNeverFromOutside},
      {"a second list replaces the first", {WM_APP}, {WM_APP}, protocol},
      {"an empty list lets nothing in again", {}, {}, allOfThem},
  };
  bool first = true;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (!first) AcceptFromOutside(s.installed);
    first = false;
    for (UINT m : s.accepted) EXPECT_TRUE(IsAcceptedFromOutside(m)) << std::hex << m;
    for (UINT m : s.refused) EXPECT_FALSE(IsAcceptedFromOutside(m)) << std::hex << m;
  }
}

}  // namespace
}  // namespace bus
