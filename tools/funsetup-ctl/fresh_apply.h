// The record an Apply writes on a fresh unit, taken from the store and the
// catalogue themselves: a store that found no files, its boxes ticked by the
// load rule, and the save rule run over those boxes.
#pragma once

#include "settings/settings_record.h"

namespace ctl {

SettingsRecord FreshApplyRecord();

}  // namespace ctl
