// Exclusive-choice rules of the check boxes, reached from the message map's
// range entry for the boxes (fun_setup_dlg.cpp). The platform has already toggled
// the clicked box; a rule restores its group so that exactly the clicked box
// is ticked. Set-check never notifies, so rules never cascade. Only a click
// (notification code 0) reaches a rule: the map entry is for BN_CLICKED alone.
#include <array>

#include "setupdlg/fun_setup_dlg.h"

namespace {

struct Step {
  UINT id;
  int state;
};

constexpr Step On(UINT id) { return {id, BST_CHECKED}; }
constexpr Step Off(UINT id) { return {id, BST_UNCHECKED}; }

// A click in one car model's time pair switches the other model's setting off first.
struct Interlock {
  UINT whenTicked;
  Step first, second;
};

constexpr Interlock kMa3Off{IDC_MA3_TIME_ON, Off(IDC_MA3_TIME_ON), On(IDC_MA3_TIME_OFF)};
constexpr Interlock kMa6Off{IDC_MA6_TIME_ON, On(IDC_MA6_TIME_OFF), Off(IDC_MA6_TIME_ON)};

struct ChoiceRule {
  const char* group;
  UINT clicked;
  std::array<Step, 5> steps;  // set-checks in this order; unused slots have id 0
  const Interlock* interlock = nullptr;
};

// One row per box that has a rule; each box is the clicked box of one row at most, so the
// order of the rows does not matter. Within a row the set-check order is the device's: the
// RDS, radio, DVD, amplifier and key-light pairs and the TV sources untick before they tick.
constexpr ChoiceRule kChoiceRules[] = {
    {"panel keys", IDC_ENCODER_NONE,
     {On(IDC_ENCODER_NONE), Off(IDC_ENCODER_VOLUME), Off(IDC_ENCODER_DIRECTION), Off(IDC_ENCODER_BOTH)}},
    {"panel keys", IDC_ENCODER_VOLUME,
     {On(IDC_ENCODER_VOLUME), Off(IDC_ENCODER_NONE), Off(IDC_ENCODER_DIRECTION), Off(IDC_ENCODER_BOTH)}},
    {"panel keys", IDC_ENCODER_DIRECTION,
     {On(IDC_ENCODER_DIRECTION), Off(IDC_ENCODER_NONE), Off(IDC_ENCODER_VOLUME), Off(IDC_ENCODER_BOTH)}},
    {"panel keys", IDC_ENCODER_BOTH,
     {On(IDC_ENCODER_BOTH), Off(IDC_ENCODER_NONE), Off(IDC_ENCODER_VOLUME), Off(IDC_ENCODER_DIRECTION)}},
    {"encoder lines", IDC_LINES_SAME, {On(IDC_LINES_SAME), Off(IDC_LINES_DIFFER)}},
    {"encoder lines", IDC_LINES_DIFFER, {On(IDC_LINES_DIFFER), Off(IDC_LINES_SAME)}},
    {"navigation key", IDC_NAVI_KEY_OFF, {On(IDC_NAVI_KEY_OFF), Off(IDC_NAVI_KEY_ON)}},
    {"navigation key", IDC_NAVI_KEY_ON, {On(IDC_NAVI_KEY_ON), Off(IDC_NAVI_KEY_OFF)}},

    {"tuner", IDC_TUNER_AUTO, {On(IDC_TUNER_AUTO), Off(IDC_TUNER_7541), Off(IDC_TUNER_7540), Off(IDC_TUNER_SANYO)}},
    {"tuner", IDC_TUNER_7541, {On(IDC_TUNER_7541), Off(IDC_TUNER_AUTO), Off(IDC_TUNER_7540), Off(IDC_TUNER_SANYO)}},
    {"tuner", IDC_TUNER_7540, {On(IDC_TUNER_7540), Off(IDC_TUNER_7541), Off(IDC_TUNER_AUTO), Off(IDC_TUNER_SANYO)}},
    {"tuner", IDC_TUNER_SANYO, {On(IDC_TUNER_SANYO), Off(IDC_TUNER_7541), Off(IDC_TUNER_AUTO), Off(IDC_TUNER_7540)}},

    {"TV source", IDC_TV_CMMB_SOFT,
     {Off(IDC_TV_OFF), Off(IDC_TV_DVB), Off(IDC_TV_ANALOG), Off(IDC_TV_CMMB_HARD), On(IDC_TV_CMMB_SOFT)}},
    {"TV source", IDC_TV_DVB,
     {Off(IDC_TV_CMMB_SOFT), Off(IDC_TV_OFF), Off(IDC_TV_ANALOG), Off(IDC_TV_CMMB_HARD), On(IDC_TV_DVB)}},
    {"TV source", IDC_TV_ANALOG,
     {Off(IDC_TV_OFF), Off(IDC_TV_DVB), Off(IDC_TV_CMMB_SOFT), Off(IDC_TV_CMMB_HARD), On(IDC_TV_ANALOG)}},
    {"TV source", IDC_TV_CMMB_HARD,
     {Off(IDC_TV_OFF), Off(IDC_TV_DVB), Off(IDC_TV_ANALOG), Off(IDC_TV_CMMB_SOFT), On(IDC_TV_CMMB_HARD)}},
    {"TV source", IDC_TV_OFF,
     {Off(IDC_TV_CMMB_SOFT), Off(IDC_TV_DVB), Off(IDC_TV_ANALOG), Off(IDC_TV_CMMB_HARD), On(IDC_TV_OFF)}},

    {"language", IDC_LANG_CHINESE, {On(IDC_LANG_CHINESE), Off(IDC_LANG_ENGLISH_TRADITIONAL), Off(IDC_LANG_MULTI)}},
    {"language", IDC_LANG_ENGLISH_TRADITIONAL,
     {On(IDC_LANG_ENGLISH_TRADITIONAL), Off(IDC_LANG_CHINESE), Off(IDC_LANG_MULTI)}},
    {"language", IDC_LANG_MULTI, {On(IDC_LANG_MULTI), Off(IDC_LANG_ENGLISH_TRADITIONAL), Off(IDC_LANG_CHINESE)}},

    {"navigation voice", IDC_VOICE_NORMAL, {On(IDC_VOICE_NORMAL), Off(IDC_VOICE_FIXED), Off(IDC_VOICE_ADJUSTABLE)}},
    {"navigation voice", IDC_VOICE_FIXED, {On(IDC_VOICE_FIXED), Off(IDC_VOICE_NORMAL), Off(IDC_VOICE_ADJUSTABLE)}},
    {"navigation voice", IDC_VOICE_ADJUSTABLE,
     {On(IDC_VOICE_ADJUSTABLE), Off(IDC_VOICE_FIXED), Off(IDC_VOICE_NORMAL)}},

    {"speed camera", IDC_SPEED_CAMERA_ON, {On(IDC_SPEED_CAMERA_ON), Off(IDC_SPEED_CAMERA_OFF)}},
    {"speed camera", IDC_SPEED_CAMERA_OFF, {On(IDC_SPEED_CAMERA_OFF), Off(IDC_SPEED_CAMERA_ON)}},
    {"tyre pressure", IDC_TYRE_PRESSURE_ON, {On(IDC_TYRE_PRESSURE_ON), Off(IDC_TYRE_PRESSURE_OFF)}},
    {"tyre pressure", IDC_TYRE_PRESSURE_OFF, {On(IDC_TYRE_PRESSURE_OFF), Off(IDC_TYRE_PRESSURE_ON)}},
    {"radio region", IDC_RADIO_REGION_ON, {On(IDC_RADIO_REGION_ON), Off(IDC_RADIO_REGION_OFF)}},
    {"radio region", IDC_RADIO_REGION_OFF, {On(IDC_RADIO_REGION_OFF), Off(IDC_RADIO_REGION_ON)}},
    {"CD changer", IDC_CDC_ON, {On(IDC_CDC_ON), Off(IDC_CDC_OFF)}},
    {"CD changer", IDC_CDC_OFF, {On(IDC_CDC_OFF), Off(IDC_CDC_ON)}},
    {"iPod", IDC_IPOD_ON, {On(IDC_IPOD_ON), Off(IDC_IPOD_OFF)}},
    {"iPod", IDC_IPOD_OFF, {On(IDC_IPOD_OFF), Off(IDC_IPOD_ON)}},
    {"SD", IDC_SD_ON, {On(IDC_SD_ON), Off(IDC_SD_OFF)}},
    {"SD", IDC_SD_OFF, {On(IDC_SD_OFF), Off(IDC_SD_ON)}},
    {"USB", IDC_USB_ON, {On(IDC_USB_ON), Off(IDC_USB_OFF)}},
    {"USB", IDC_USB_OFF, {On(IDC_USB_OFF), Off(IDC_USB_ON)}},
    {"reversing lines", IDC_REVERSE_LINES_ON, {On(IDC_REVERSE_LINES_ON), Off(IDC_REVERSE_LINES_OFF)}},
    {"reversing lines", IDC_REVERSE_LINES_OFF, {On(IDC_REVERSE_LINES_OFF), Off(IDC_REVERSE_LINES_ON)}},
    {"Ma6 time", IDC_MA6_TIME_ON, {On(IDC_MA6_TIME_ON), Off(IDC_MA6_TIME_OFF)}, &kMa3Off},
    {"Ma6 time", IDC_MA6_TIME_OFF, {On(IDC_MA6_TIME_OFF), Off(IDC_MA6_TIME_ON)}, &kMa3Off},
    {"Ma3 time", IDC_MA3_TIME_ON, {On(IDC_MA3_TIME_ON), Off(IDC_MA3_TIME_OFF)}, &kMa6Off},
    {"Ma3 time", IDC_MA3_TIME_OFF, {On(IDC_MA3_TIME_OFF), Off(IDC_MA3_TIME_ON)}, &kMa6Off},
    {"Bluetooth", IDC_BLUETOOTH_ON, {On(IDC_BLUETOOTH_ON), Off(IDC_BLUETOOTH_OFF)}},
    {"Bluetooth", IDC_BLUETOOTH_OFF, {On(IDC_BLUETOOTH_OFF), Off(IDC_BLUETOOTH_ON)}},
    {"navigation", IDC_NAVI_ON, {On(IDC_NAVI_ON), Off(IDC_NAVI_OFF)}},
    {"navigation", IDC_NAVI_OFF, {On(IDC_NAVI_OFF), Off(IDC_NAVI_ON)}},
    {"wheel learning", IDC_WHEEL_LEARN_ON, {On(IDC_WHEEL_LEARN_ON), Off(IDC_WHEEL_LEARN_OFF)}},
    {"wheel learning", IDC_WHEEL_LEARN_OFF, {On(IDC_WHEEL_LEARN_OFF), Off(IDC_WHEEL_LEARN_ON)}},
    {"power-off backlight", IDC_POWEROFF_LIT, {On(IDC_POWEROFF_LIT), Off(IDC_POWEROFF_DARK)}},
    {"power-off backlight", IDC_POWEROFF_DARK, {On(IDC_POWEROFF_DARK), Off(IDC_POWEROFF_LIT)}},
    {"RDS", IDC_RDS_OFF, {Off(IDC_RDS_ON), On(IDC_RDS_OFF)}},
    {"RDS", IDC_RDS_ON, {Off(IDC_RDS_OFF), On(IDC_RDS_ON)}},
    {"radio", IDC_RADIO_ON, {Off(IDC_RADIO_OFF), On(IDC_RADIO_ON)}},
    {"radio", IDC_RADIO_OFF, {Off(IDC_RADIO_ON), On(IDC_RADIO_OFF)}},
    {"DVD", IDC_DVD_ON, {Off(IDC_DVD_OFF), On(IDC_DVD_ON)}},
    {"DVD", IDC_DVD_OFF, {Off(IDC_DVD_ON), On(IDC_DVD_OFF)}},
    {"amplifier", IDC_AMPLIFIER_ON, {Off(IDC_AMPLIFIER_OFF), On(IDC_AMPLIFIER_ON)}},
    {"amplifier", IDC_AMPLIFIER_OFF, {Off(IDC_AMPLIFIER_ON), On(IDC_AMPLIFIER_OFF)}},
    {"key lights", IDC_KEY_LIGHT_ON, {Off(IDC_KEY_LIGHT_OFF), On(IDC_KEY_LIGHT_ON)}},
    {"key lights", IDC_KEY_LIGHT_OFF, {Off(IDC_KEY_LIGHT_ON), On(IDC_KEY_LIGHT_OFF)}},
};

constexpr bool EachBoxHasOneRuleAtMost() {
  for (size_t i = 0; i < std::size(kChoiceRules); ++i)
    for (size_t j = 0; j < i; ++j)
      if (kChoiceRules[i].clicked == kChoiceRules[j].clicked) return false;
  return true;
}
static_assert(EachBoxHasOneRuleAtMost());

// The message map's range entry covers every box with a rule.
constexpr bool RulesLieInTheMappedRange() {
  for (const ChoiceRule& r : kChoiceRules)
    if (r.clicked < IDC_FIRST_CHOICE_BOX || r.clicked > IDC_LAST_CHOICE_BOX) return false;
  return IDC_FIRST_CHOICE_BOX <= IDC_MULTI_ANGLE && IDC_MULTI_ANGLE <= IDC_LAST_CHOICE_BOX;
}
static_assert(RulesLieInTheMappedRange());

const ChoiceRule* FindRule(UINT clicked) {
  for (const ChoiceRule& r : kChoiceRules)
    if (r.clicked == clicked) return &r;
  return nullptr;
}

}  // namespace

void CFunSetupDlg::OnChoiceClick(UINT id) {
  if (const ChoiceRule* rule = FindRule(id)) {
    if (rule->interlock && IsTicked(rule->interlock->whenTicked)) {
      SetCheck(rule->interlock->first.id, rule->interlock->first.state);
      SetCheck(rule->interlock->second.id, rule->interlock->second.state);
    }
    for (const Step& s : rule->steps)
      if (s.id) SetCheck(s.id, s.state);
    // Replies set these boxes without a click, so a click is the user's own choice of items 4 and 5.
    if (rule->clicked == IDC_VOICE_NORMAL || rule->clicked == IDC_VOICE_FIXED || rule->clicked == IDC_VOICE_ADJUSTABLE)
      m_bRearKnown = m_bControlVolKnown = 1;
  } else if (id == IDC_MULTI_ANGLE) {
    // A box of its own: a flag that the encoder word carries.
    m_bMultiAngle = m_bMultiAngle ? 0 : 1;
    SetCheck(IDC_MULTI_ANGLE, m_bMultiAngle);
  }
}
