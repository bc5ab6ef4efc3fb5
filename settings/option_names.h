// The catalogue's bytes under their constants' own names ("OPT_USB"), for
// tools that name settings in text. The name is the constant spelled by the
// preprocessor, so it cannot drift from it; the checks below keep the table
// to exactly the catalogue's bytes.
#pragma once

#include "settings/option_catalogue.h"

#include <iterator>

struct OptionName {
  UINT index;
  const char* constant;
};

#define FUNSETUP_OPTION_NAME(constant) OptionName{constant, #constant}

// Pairs first, in byte order, then the TV source bytes.
constexpr OptionName kOptionNames[] = {
    FUNSETUP_OPTION_NAME(OPT_NAVI),          FUNSETUP_OPTION_NAME(OPT_BLUETOOTH),
    FUNSETUP_OPTION_NAME(OPT_DVD),           FUNSETUP_OPTION_NAME(OPT_SD),
    FUNSETUP_OPTION_NAME(OPT_USB),           FUNSETUP_OPTION_NAME(OPT_IPOD),
    FUNSETUP_OPTION_NAME(OPT_CDC),           FUNSETUP_OPTION_NAME(OPT_RADIO),
    FUNSETUP_OPTION_NAME(OPT_WHEEL_LEARN),   FUNSETUP_OPTION_NAME(OPT_AMPLIFIER),
    FUNSETUP_OPTION_NAME(OPT_SPEED_CAMERA),  FUNSETUP_OPTION_NAME(OPT_TYRE_PRESSURE),
    FUNSETUP_OPTION_NAME(OPT_RADIO_REGION),  FUNSETUP_OPTION_NAME(OPT_RDS),
    FUNSETUP_OPTION_NAME(OPT_REVERSE_LINES), FUNSETUP_OPTION_NAME(OPT_MA6_TIME),
    FUNSETUP_OPTION_NAME(OPT_MA3_TIME),      FUNSETUP_OPTION_NAME(OPT_POWEROFF_DARK),
    FUNSETUP_OPTION_NAME(OPT_KEY_LIGHT),     FUNSETUP_OPTION_NAME(OPT_TV_CMMB_SOFT),
    FUNSETUP_OPTION_NAME(OPT_TV_DVB),        FUNSETUP_OPTION_NAME(OPT_TV_ANALOG),
    FUNSETUP_OPTION_NAME(OPT_TV_CMMB_HARD),
};

#undef FUNSETUP_OPTION_NAME

constexpr const OptionName* FindOptionName(UINT index) {
  for (const OptionName& n : kOptionNames) {
    if (n.index == index) return &n;
  }
  return nullptr;
}

// Every pair row and every TV source has its name, and the table holds nothing else.
constexpr bool NamesCoverCatalogue() {
  for (const OptionBinding& b : kOptionBindings) {
    if (FindOptionName(b.index) == nullptr) return false;
  }
  for (const TvSourceBinding& tv : kTvSources) {
    if (FindOptionName(tv.index) == nullptr) return false;
  }
  for (size_t i = 0; i < std::size(kOptionNames); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (kOptionNames[j].index == kOptionNames[i].index) return false;
    }
  }
  return std::size(kOptionNames) == std::size(kOptionBindings) + std::size(kTvSources);
}
static_assert(NamesCoverCatalogue());
