// Which setup-dialog check boxes show each option byte, and the two rules that
// carry states between the record and the boxes. Boxes are named by their IDC_
// and reached only through the callables passed in, so this knows nothing of windows.
// The names come from res_names (res/, the floor below), which holds data only.
#pragma once

#include "platform/base/wintypes.h"
#include "res/control_ids.h"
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

constexpr OptionBinding kOptionBindings[] = {
    {OPT_NAVI, IDC_NAVI_ON, IDC_NAVI_OFF, IDC_NAVI_ON, 1},
    {OPT_BLUETOOTH, IDC_BLUETOOTH_ON, IDC_BLUETOOTH_OFF, IDC_BLUETOOTH_ON, 1},
    {OPT_DVD, IDC_DVD_ON, IDC_DVD_OFF, IDC_DVD_ON, 1},
    {OPT_SD, IDC_SD_ON, IDC_SD_OFF, IDC_SD_ON, 1},
    {OPT_USB, IDC_USB_ON, IDC_USB_OFF, IDC_USB_ON, 1},
    {OPT_IPOD, IDC_IPOD_ON, IDC_IPOD_OFF, IDC_IPOD_ON, 1},
    {OPT_CDC, IDC_CDC_ON, IDC_CDC_OFF, IDC_CDC_ON, 1},
    {OPT_RADIO, IDC_RADIO_ON, IDC_RADIO_OFF, IDC_RADIO_ON, 1},
    {OPT_WHEEL_LEARN, IDC_WHEEL_LEARN_ON, IDC_WHEEL_LEARN_OFF, IDC_WHEEL_LEARN_ON, 1},
    {OPT_AMPLIFIER, IDC_AMPLIFIER_ON, IDC_AMPLIFIER_OFF, IDC_AMPLIFIER_ON, 1},
    {OPT_SPEED_CAMERA, IDC_SPEED_CAMERA_ON, IDC_SPEED_CAMERA_OFF, IDC_SPEED_CAMERA_ON, 1},
    {OPT_TYRE_PRESSURE, IDC_TYRE_PRESSURE_ON, IDC_TYRE_PRESSURE_OFF, IDC_TYRE_PRESSURE_ON, 1},
    {OPT_RADIO_REGION, IDC_RADIO_REGION_ON, IDC_RADIO_REGION_OFF, IDC_RADIO_REGION_ON, 1},
    // Saved from the off box.
    {OPT_RDS, IDC_RDS_ON, IDC_RDS_OFF, IDC_RDS_OFF, 0},
    {OPT_REVERSE_LINES, IDC_REVERSE_LINES_ON, IDC_REVERSE_LINES_OFF, IDC_REVERSE_LINES_ON, 1},
    {OPT_MA6_TIME, IDC_MA6_TIME_ON, IDC_MA6_TIME_OFF, IDC_MA6_TIME_ON, 1},
    {OPT_MA3_TIME, IDC_MA3_TIME_ON, IDC_MA3_TIME_OFF, IDC_MA3_TIME_ON, 1},
    // On means the backlight stays dark: the on box is "...不点亮".
    {OPT_POWEROFF_DARK, IDC_POWEROFF_DARK, IDC_POWEROFF_LIT, IDC_POWEROFF_DARK, 1},
    {OPT_KEY_LIGHT, IDC_KEY_LIGHT_ON, IDC_KEY_LIGHT_OFF, IDC_KEY_LIGHT_ON, 1},
};

struct TvSourceBinding {
  UINT index;
  UINT box;
};

// In order of precedence when several bytes are set.
constexpr TvSourceBinding kTvSources[] = {
    {OPT_TV_CMMB_SOFT, IDC_TV_CMMB_SOFT},
    {OPT_TV_DVB, IDC_TV_DVB},
    {OPT_TV_ANALOG, IDC_TV_ANALOG},
    {OPT_TV_CMMB_HARD, IDC_TV_CMMB_HARD},
};
constexpr UINT kTvDefaultBox = IDC_TV_CMMB_SOFT;
constexpr UINT kTvOffBox = IDC_TV_OFF;
// The order in which "TV off" clears the four bytes.
constexpr UINT kTvOffClearOrder[] = {OPT_TV_CMMB_SOFT, OPT_TV_ANALOG, OPT_TV_DVB, OPT_TV_CMMB_HARD};

// Stands for the TV source group in the step orders below.
constexpr UINT kTvGroupStep = 0xFFFFFFFFu;

constexpr UINT kLoadOrder[] = {
    OPT_MA3_TIME, OPT_SPEED_CAMERA, OPT_RADIO_REGION, OPT_NAVI,  OPT_BLUETOOTH, OPT_WHEEL_LEARN, OPT_TYRE_PRESSURE,
    OPT_IPOD,     OPT_CDC,          OPT_REVERSE_LINES, OPT_SD,   OPT_USB,       OPT_MA6_TIME,    kTvGroupStep,
    OPT_POWEROFF_DARK, OPT_RDS,     OPT_RADIO,         OPT_DVD,  OPT_AMPLIFIER, OPT_KEY_LIGHT,
};

constexpr UINT kSaveOrder[] = {
    OPT_SPEED_CAMERA, OPT_RADIO_REGION, OPT_TYRE_PRESSURE, OPT_IPOD,     OPT_CDC,       OPT_MA3_TIME, OPT_SD,
    OPT_USB,          OPT_REVERSE_LINES, OPT_BLUETOOTH,    OPT_NAVI,     OPT_WHEEL_LEARN, OPT_MA6_TIME, OPT_RDS,
    kTvGroupStep,    OPT_POWEROFF_DARK, OPT_RADIO,        OPT_DVD,      OPT_AMPLIFIER, OPT_KEY_LIGHT,
};

constexpr const OptionBinding* FindBinding(UINT index) {
  for (const OptionBinding& b : kOptionBindings) {
    if (b.index == index) return &b;
  }
  return nullptr;
}

// Every step of both orders names a row or the TV group, each exactly once.
constexpr bool OrdersCoverCatalogue() {
  for (const auto& order : {kLoadOrder, kSaveOrder}) {
    size_t tv = 0;
    for (size_t i = 0; i < std::size(kOptionBindings) + 1; ++i) {
      if (order[i] == kTvGroupStep) {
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
  return std::size(kLoadOrder) == std::size(kOptionBindings) + 1 && std::size(kSaveOrder) == std::size(kLoadOrder);
}
static_assert(OrdersCoverCatalogue());

// Works on anything with GetOption / SetOption; CSettingsFile in the product.
template <class Store>
void LoadOptionChecksFrom(const Store& store, const std::function<void(UINT id)>& tick) {
  for (UINT step : kLoadOrder) {
    if (step == kTvGroupStep) {
      UINT box = kTvDefaultBox;
      for (const TvSourceBinding& tv : kTvSources) {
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
  for (UINT step : kSaveOrder) {
    if (step == kTvGroupStep) {
      if (isTicked(kTvOffBox)) {
        for (UINT index : kTvOffClearOrder) store.SetOption(index, 0);
      } else {
        for (const TvSourceBinding& tv : kTvSources) store.SetOption(tv.index, isTicked(tv.box) ? 1 : 0);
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
