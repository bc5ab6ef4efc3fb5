// Which setup-dialog check boxes show each option byte, and the two rules that
// carry states between the record and the boxes. Boxes are named by control
// identifier and reached only through the callables passed in, so this knows
// nothing of windows.
#pragma once

#include "platform/base/wintypes.h"
#include "settings/option_index.h"
#include "settings/settings_record.h"

#include <cstddef>
#include <functional>
#include <iterator>

class CSettingsFile;

// One option pair. On load, onBox is ticked for state 1 and offBox for any
// other state; on save the byte gets valueIfTicked when saveBox is ticked and
// the other value when not.
struct OptionBinding {
  UINT index;
  UINT onBox;
  UINT offBox;
  UINT saveBox;
  BYTE valueIfTicked;
};

constexpr OptionBinding OPTION_BINDINGS[] = {
    {OPT_NAVI, 1095, 1096, 1095, 1},
    {OPT_BLUETOOTH, 1093, 1094, 1093, 1},
    {OPT_DVD, 1116, 1117, 1116, 1},
    {OPT_SD, 1081, 1082, 1081, 1},
    {OPT_USB, 1083, 1084, 1083, 1},
    {OPT_IPOD, 1079, 1080, 1079, 1},
    {OPT_CDC, 1077, 1078, 1077, 1},
    {OPT_RADIO, 1114, 1115, 1114, 1},
    {OPT_WHEEL_LEARN, 1097, 1098, 1097, 1},
    {OPT_AMPLIFIER, 1118, 1119, 1118, 1},
    {OPT_SPEED_CAMERA, 1017, 1018, 1017, 1},
    {OPT_TYRE_PRESSURE, 1023, 1024, 1023, 1},
    {OPT_RADIO_REGION, 1025, 1026, 1025, 1},
    // Saved from the off box.
    {OPT_RDS, 1113, 1112, 1112, 0},
    {OPT_REVERSE_LINES, 1087, 1088, 1087, 1},
    {OPT_MA6_TIME, 1089, 1090, 1089, 1},
    {OPT_MA3_TIME, 1101, 1102, 1101, 1},
    // On means the backlight stays dark: the on box is "...不点亮".
    {OPT_POWEROFF_DARK, 1104, 1103, 1104, 1},
    {OPT_KEY_LIGHT, 1120, 1121, 1120, 1},
};

struct TvSourceBinding {
  UINT index;
  UINT box;
};

// In order of precedence when several bytes are set.
constexpr TvSourceBinding TV_SOURCES[] = {
    {OPT_TV_CMMB_SOFT, 1027},
    {OPT_TV_DVB, 1028},
    {OPT_TV_ANALOG, 1029},
    {OPT_TV_CMMB_HARD, 1076},
};
constexpr UINT TV_DEFAULT_BOX = 1027;
constexpr UINT TV_OFF_BOX = 1030;
// The order in which "TV off" clears the four bytes.
constexpr UINT TV_OFF_CLEAR_ORDER[] = {OPT_TV_CMMB_SOFT, OPT_TV_ANALOG, OPT_TV_DVB, OPT_TV_CMMB_HARD};

// Stands for the TV source group in the step orders below.
constexpr UINT TV_GROUP_STEP = 0xFFFFFFFFu;

constexpr UINT LOAD_ORDER[] = {
    OPT_MA3_TIME, OPT_SPEED_CAMERA, OPT_RADIO_REGION, OPT_NAVI,  OPT_BLUETOOTH, OPT_WHEEL_LEARN, OPT_TYRE_PRESSURE,
    OPT_IPOD,     OPT_CDC,          OPT_REVERSE_LINES, OPT_SD,   OPT_USB,       OPT_MA6_TIME,    TV_GROUP_STEP,
    OPT_POWEROFF_DARK, OPT_RDS,     OPT_RADIO,         OPT_DVD,  OPT_AMPLIFIER, OPT_KEY_LIGHT,
};

constexpr UINT SAVE_ORDER[] = {
    OPT_SPEED_CAMERA, OPT_RADIO_REGION, OPT_TYRE_PRESSURE, OPT_IPOD,     OPT_CDC,       OPT_MA3_TIME, OPT_SD,
    OPT_USB,          OPT_REVERSE_LINES, OPT_BLUETOOTH,    OPT_NAVI,     OPT_WHEEL_LEARN, OPT_MA6_TIME, OPT_RDS,
    TV_GROUP_STEP,    OPT_POWEROFF_DARK, OPT_RADIO,        OPT_DVD,      OPT_AMPLIFIER, OPT_KEY_LIGHT,
};

constexpr const OptionBinding* FindBinding(UINT index) {
  for (const OptionBinding& b : OPTION_BINDINGS) {
    if (b.index == index) return &b;
  }
  return nullptr;
}

// Every step of both orders names a row or the TV group, each exactly once.
constexpr bool OrdersCoverCatalogue() {
  for (const auto& order : {LOAD_ORDER, SAVE_ORDER}) {
    size_t tv = 0;
    for (size_t i = 0; i < std::size(LOAD_ORDER); ++i) {
      if (order[i] == TV_GROUP_STEP) {
        ++tv;
        continue;
      }
      if (FindBinding(order[i]) == nullptr) return false;
      for (size_t j = 0; j < i; ++j) {
        if (order[j] == order[i]) return false;
      }
    }
    if (tv != 1) return false;
  }
  return std::size(LOAD_ORDER) == std::size(OPTION_BINDINGS) + 1 && std::size(SAVE_ORDER) == std::size(LOAD_ORDER);
}
static_assert(OrdersCoverCatalogue());

// Works on anything with GetOption / SetOption; CSettingsFile in the product.
template <class Store>
void LoadOptionChecksFrom(const Store& store, const std::function<void(UINT id)>& tick) {
  for (UINT step : LOAD_ORDER) {
    if (step == TV_GROUP_STEP) {
      UINT box = TV_DEFAULT_BOX;
      for (const TvSourceBinding& tv : TV_SOURCES) {
        if (store.GetOption(tv.index) == OPTION_ON) {
          box = tv.box;
          break;
        }
      }
      tick(box);
      continue;
    }
    const OptionBinding& b = *FindBinding(step);
    tick(store.GetOption(b.index) == OPTION_ON ? b.onBox : b.offBox);
  }
}

template <class Store>
void SaveOptionChecksTo(const std::function<bool(UINT id)>& isTicked, Store& store,
                        const std::function<void(BYTE rdsValue)>& afterRds = {}) {
  for (UINT step : SAVE_ORDER) {
    if (step == TV_GROUP_STEP) {
      if (isTicked(TV_OFF_BOX)) {
        for (UINT index : TV_OFF_CLEAR_ORDER) store.SetOption(index, 0);
      } else {
        for (const TvSourceBinding& tv : TV_SOURCES) store.SetOption(tv.index, isTicked(tv.box) ? 1 : 0);
      }
      continue;
    }
    const OptionBinding& b = *FindBinding(step);
    const BYTE value = isTicked(b.saveBox) ? b.valueIfTicked : static_cast<BYTE>(1 - b.valueIfTicked);
    store.SetOption(b.index, value);
    if (b.index == OPT_RDS && afterRds) afterRds(value);
  }
}

void LoadOptionChecks(const CSettingsFile& store, const std::function<void(UINT id)>& tick);
void SaveOptionChecks(const std::function<bool(UINT id)>& isTicked, CSettingsFile& store,
                      const std::function<void(BYTE rdsValue)>& afterRds = {});
