// The MCU items as funsetup-ctl names them: the stand-in's names and what it accepts, so that a
// value the MCU would refuse is caught before anything travels.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wintypes.h"

namespace ctl {

// One item of a get or a set; value is MCU_QUERY for a get.
struct McuRequest {
  UINT item;
  LPARAM value;
};

// "tuner" ... "control_vol"; nullptr for an item code above 5.
const char* McuItemName(UINT item);
std::optional<UINT> McuItemByName(std::string_view name);
// "tuner, encoder, fm_sens, am_sens, rear, control_vol", for a usage error.
std::string McuItemNames();
// Whether the MCU accepts value for item, and in words what it accepts ("-100 to 100", "bits 0x4f").
bool McuAccepts(UINT item, LPARAM value);
std::string McuAcceptedRange(UINT item);

// "fm_sens" (get) or "fm_sens=12", "encoder=0x47" (set) into requests; std::nullopt and *error
// ("unknown MCU item volume", "fm_sens=200: fm_sens takes -100 to 100") for the first bad word.
std::optional<std::vector<McuRequest>> ParseMcuGets(const std::vector<std::string>& words, std::string* error);
std::optional<std::vector<McuRequest>> ParseMcuSets(const std::vector<std::string>& words, std::string* error);

}  // namespace ctl
