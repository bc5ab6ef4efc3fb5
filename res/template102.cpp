/*
 * Describes the setup dialog as one constant table: a popup frame followed by 79 controls, each
 * with its id, kind, style, placeholder caption and rectangle. The table is built the first time
 * SetupDialogTemplate is called, and RegisterResources hands its address to the window system
 * under number 102. The rows hold no option state: kSetupDialogTexts supplies the run-time
 * captions, and the option catalogue ties check boxes to settings bytes by id. A new control thus
 * needs an id in res/control_ids.h, a row here and, if its caption is to be replaced, a row in the
 * texts.
 */
#include "res/control_ids.h"
#include "res/resources.h"

namespace res {

namespace {

// Part of every item style below, so each control starts out visible; anything that belongs to
// another page has to be hidden at run time.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// An automatic check box flips its own mark when clicked but, unlike an automatic radio button,
// leaves its neighbours alone. Keeping just one box of a pair or group ticked is therefore the
// dialog code's job and cannot come from this style.
constexpr DWORD kCheckBox = kChild | BS_AUTOCHECKBOX | WS_TABSTOP;
// No item of this template uses BS_DEFPUSHBUTTON, so neither Apply nor EXIT is marked as the
// default button; template 129 does mark its Exit.
constexpr DWORD kPushButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;
// Labels have no WS_TABSTOP, so Tab passes over them. WS_GROUP starts a new group at each label,
// which bounds how far the arrow keys move among the controls that follow it.
constexpr DWORD kStaticLeft = kChild | SS_LEFT | WS_GROUP;
// For a text control SS_CENTERIMAGE centres the text vertically and keeps it on a single line, so
// status messages must be short enough not to need wrapping.
constexpr DWORD kStatusLine = kChild | SS_CENTER | SS_CENTERIMAGE | WS_GROUP;
// The FM and AM read-outs carry different edit flags; both are read-only.
constexpr DWORD kFmValue = kChild | ES_CENTER | ES_MULTILINE | ES_AUTOHSCROLL | ES_NOHIDESEL | ES_OEMCONVERT |
                           ES_READONLY | ES_WANTRETURN | ES_NUMBER | WS_TABSTOP;
// Lacks the ES_NOHIDESEL, ES_OEMCONVERT and ES_WANTRETURN of the FM style. ES_READONLY stops
// typing but not the program's own writes, so the value can still be updated from code. WS_TABSTOP
// keeps the read-out reachable by keyboard even though it cannot be edited.
constexpr DWORD kAmValue = kChild | ES_CENTER | ES_MULTILINE | ES_AUTOHSCROLL | ES_READONLY | ES_NUMBER | WS_TABSTOP;

}  // namespace

// Item order is creation and tab order. The positions are the designer's scratch layout: the
// full-screen layout moves every control that is ever shown.
const DialogTemplate& SetupDialogTemplate() {
  // After the number come style, extended style, font name and size (used because of DS_SETFONT),
  // then the frame's position and size in dialog units. Each item row is id, kind, style, caption,
  // x, y, width, height. Five statics, nine push buttons, two edits and 63 check boxes make 79
  // rows; without the four sensitivity buttons, the two edits and the unlabelled box, 72 remain,
  // the size of kSetupDialogTexts. Adding a control with a run-time caption means raising that
  // size too.
  static const DialogTemplate tmpl{
      IDD_FUNSETUP_DIALOG,
      WS_POPUP | WS_VISIBLE | DS_SETFONT,
      WS_EX_APPWINDOW | WS_EX_CAPTIONOKBTN,
      u"System",
      8,
      0, 0, 430, 288,
      {
        {IDC_ENCODER_NONE, ControlKind::CheckBox, kCheckBox, u"Check1", 13, 18, 39, 10},
        {IDC_ENCODER_VOLUME, ControlKind::CheckBox, kCheckBox, u"Check2", 58, 19, 39, 10},
        {IDC_ENCODER_DIRECTION, ControlKind::CheckBox, kCheckBox, u"Check3", 38, 7, 39, 10},
        {IDC_ENCODER_BOTH, ControlKind::CheckBox, kCheckBox, u"Check4", 384, 7, 39, 10},
        {IDC_PANEL_KEYS_LABEL, ControlKind::Static, kStaticLeft, u"Static", 14, 7, 57, 8},
        {IDC_EXIT, ControlKind::PushButton, kPushButton, u"EXIT", 373, 267, 50, 14},
        {IDC_APPLY, ControlKind::PushButton, kPushButton, u"OK", 32, 267, 50, 14},
        {IDC_TUNER_LABEL, ControlKind::Static, kStaticLeft, u"Static", 7, 36, 19, 8},
        {IDC_TUNER_AUTO, ControlKind::CheckBox, kCheckBox, u"Check5", 15, 45, 39, 10},
        {IDC_TUNER_7541, ControlKind::CheckBox, kCheckBox, u"Check6", 51, 38, 39, 10},
        {IDC_TUNER_7540, ControlKind::CheckBox, kCheckBox, u"Check7", 384, 45, 39, 10},
        {IDC_SENS_LABEL, ControlKind::Static, kStaticLeft, u"Static", 25, 102, 19, 8},
        {IDC_FM_PLUS, ControlKind::PushButton, kPushButton, u"FM+", 69, 20, 50, 14},
        {IDC_FM_MINUS, ControlKind::PushButton, kPushButton, u"FM--", 97, 35, 50, 14},
        {IDC_FM_SENS, ControlKind::Edit, kFmValue, u"", 131, 145, 40, 14},
        {IDC_STATUS, ControlKind::Static, kStatusLine, u"Static", 31, 140, 19, 8},
        {IDC_AM_PLUS, ControlKind::PushButton, kPushButton, u"AM+", 131, 18, 50, 14},
        {IDC_AM_MINUS, ControlKind::PushButton, kPushButton, u"AM--", 93, 86, 50, 14},
        {IDC_AM_SENS, ControlKind::Edit, kAmValue, u"", 152, 90, 40, 14},
        {IDC_SPEED_CAMERA_ON, ControlKind::CheckBox, kCheckBox, u"Check8", 56, 64, 39, 10},
        {IDC_SPEED_CAMERA_OFF, ControlKind::CheckBox, kCheckBox, u"Check9", 112, 64, 39, 10},
        {IDC_TYRE_PRESSURE_ON, ControlKind::CheckBox, kCheckBox, u"Check10", 43, 78, 43, 10},
        {IDC_TYRE_PRESSURE_OFF, ControlKind::CheckBox, kCheckBox, u"Check11", 101, 78, 43, 10},
        {IDC_RADIO_REGION_ON, ControlKind::CheckBox, kCheckBox, u"Check12", 31, 119, 43, 10},
        {IDC_RADIO_REGION_OFF, ControlKind::CheckBox, kCheckBox, u"Check13", 91, 118, 43, 10},
        {IDC_TV_CMMB_SOFT, ControlKind::CheckBox, kCheckBox, u"Check14", 27, 154, 43, 10},
        {IDC_TV_DVB, ControlKind::CheckBox, kCheckBox, u"Check15", 79, 154, 43, 10},
        {IDC_TV_ANALOG, ControlKind::CheckBox, kCheckBox, u"Check16", 148, 122, 43, 10},
        {IDC_TV_OFF, ControlKind::CheckBox, kCheckBox, u"Check17", 380, 151, 43, 10},
        {IDC_MACHINE_NUMBER, ControlKind::PushButton, kPushButton, u"Setup", 137, 100, 50, 14},
        {IDC_LANG_CHINESE, ControlKind::CheckBox, kCheckBox, u"Check18", 71, 135, 43, 10},
        {IDC_LANG_ENGLISH_TRADITIONAL, ControlKind::CheckBox, kCheckBox, u"Check19", 121, 132, 43, 10},
        {IDC_LANG_MULTI, ControlKind::CheckBox, kCheckBox, u"Check20", 380, 134, 43, 10},
        {IDC_TV_CMMB_HARD, ControlKind::CheckBox, kCheckBox, u"Check21", 61, 52, 43, 10},
        {IDC_CDC_ON, ControlKind::CheckBox, kCheckBox, u"Check22", 157, 63, 43, 10},
        {IDC_CDC_OFF, ControlKind::CheckBox, kCheckBox, u"Check23", 152, 74, 43, 10},
        {IDC_IPOD_ON, ControlKind::CheckBox, kCheckBox, u"Check24", 380, 81, 43, 10},
        {IDC_IPOD_OFF, ControlKind::CheckBox, kCheckBox, u"Check25", 380, 94, 43, 10},
        {IDC_SD_ON, ControlKind::CheckBox, kCheckBox, u"Check26", 97, 271, 43, 10},
        {IDC_SD_OFF, ControlKind::CheckBox, kCheckBox, u"Check27", 129, 157, 43, 10},
        {IDC_USB_ON, ControlKind::CheckBox, kCheckBox, u"Check28", 7, 90, 43, 10},
        {IDC_USB_OFF, ControlKind::CheckBox, kCheckBox, u"Check29", 51, 100, 43, 10},
        {IDC_LINES_SAME, ControlKind::CheckBox, kCheckBox, u"Check30", 91, 7, 43, 10},
        {IDC_LINES_DIFFER, ControlKind::CheckBox, kCheckBox, u"Check31", 113, 15, 43, 10},
        {IDC_REVERSE_LINES_ON, ControlKind::CheckBox, kCheckBox, u"Check32", 137, 52, 43, 10},
        {IDC_REVERSE_LINES_OFF, ControlKind::CheckBox, kCheckBox, u"Check33", 81, 50, 43, 10},
        {IDC_MA6_TIME_ON, ControlKind::CheckBox, kCheckBox, u"Check34", 380, 110, 43, 10},
        {IDC_MA6_TIME_OFF, ControlKind::CheckBox, kCheckBox, u"Check35", 105, 102, 43, 10},
        {IDC_NEXT_PAGE, ControlKind::PushButton, kPushButton, u"Next", 7, 57, 50, 14},
        {IDC_PREV_PAGE, ControlKind::PushButton, kPushButton, u"Forward", 14, 71, 50, 14},
        {IDC_BLUETOOTH_ON, ControlKind::CheckBox, kCheckBox, u"Check36", 229, 157, 43, 10},
        {IDC_BLUETOOTH_OFF, ControlKind::CheckBox, kCheckBox, u"Check37", 297, 171, 43, 10},
        {IDC_NAVI_ON, ControlKind::CheckBox, kCheckBox, u"Check38", 230, 188, 43, 10},
        {IDC_NAVI_OFF, ControlKind::CheckBox, kCheckBox, u"Check39", 278, 195, 43, 10},
        {IDC_WHEEL_LEARN_ON, ControlKind::CheckBox, kCheckBox, u"Check40", 227, 217, 43, 10},
        {IDC_WHEEL_LEARN_OFF, ControlKind::CheckBox, kCheckBox, u"Check41", 291, 230, 43, 10},
        {IDC_NAVI_KEY_OFF, ControlKind::CheckBox, kCheckBox, u"Check42", 251, 80, 43, 10},
        {IDC_NAVI_KEY_ON, ControlKind::CheckBox, kCheckBox, u"Check43", 293, 90, 43, 10},
        {IDC_MA3_TIME_ON, ControlKind::CheckBox, kCheckBox, u"Check44", 237, 120, 43, 10},
        {IDC_MA3_TIME_OFF, ControlKind::CheckBox, kCheckBox, u"Check45", 301, 115, 43, 10},
        {IDC_POWEROFF_LIT, ControlKind::CheckBox, kCheckBox, u"Check46", 31, 191, 43, 10},
        {IDC_POWEROFF_DARK, ControlKind::CheckBox, kCheckBox, u"Check47", 85, 191, 43, 10},
        {IDC_MULTI_ANGLE, ControlKind::CheckBox, kCheckBox, u"Check48", 141, 218, 43, 10},
        {IDC_UNLABELLED, ControlKind::CheckBox, kCheckBox, u"Check49", 185, 243, 43, 10},
        {IDC_TUNER_SANYO, ControlKind::CheckBox, kCheckBox, u"Check50", 153, 180, 43, 10},
        {IDC_VOICE_NORMAL, ControlKind::CheckBox, kCheckBox, u"Check51", 35, 230, 43, 10},
        {IDC_VOICE_FIXED, ControlKind::CheckBox, kCheckBox, u"Check52", 89, 234, 43, 10},
        {IDC_VOICE_ADJUSTABLE, ControlKind::CheckBox, kCheckBox, u"Check53", 145, 233, 43, 10},
        {IDC_VOICE_LABEL, ControlKind::Static, kStaticLeft, u"Static", 158, 150, 19, 8},
        {IDC_RDS_OFF, ControlKind::CheckBox, kCheckBox, u"Check54", 247, 26, 43, 10},
        {IDC_RDS_ON, ControlKind::CheckBox, kCheckBox, u"Check55", 254, 52, 43, 10},
        {IDC_RADIO_ON, ControlKind::CheckBox, kCheckBox, u"Check56", 343, 178, 43, 10},
        {IDC_RADIO_OFF, ControlKind::CheckBox, kCheckBox, u"Check57", 343, 198, 43, 10},
        {IDC_DVD_ON, ControlKind::CheckBox, kCheckBox, u"Check58", 345, 223, 43, 10},
        {IDC_DVD_OFF, ControlKind::CheckBox, kCheckBox, u"Check59", 349, 240, 43, 10},
        {IDC_AMPLIFIER_ON, ControlKind::CheckBox, kCheckBox, u"Check60", 327, 26, 43, 10},
        {IDC_AMPLIFIER_OFF, ControlKind::CheckBox, kCheckBox, u"Check61", 328, 49, 43, 10},
        {IDC_KEY_LIGHT_ON, ControlKind::CheckBox, kCheckBox, u"Check62", 289, 68, 43, 10},
        {IDC_KEY_LIGHT_OFF, ControlKind::CheckBox, kCheckBox, u"Check63", 331, 81, 43, 10},
      }};
  // Every call returns the same object, which lives until the program ends, so the pointer given
  // to RegisterDialogTemplate stays usable and registering again passes the same address.
  // Returning a local copy by reference would leave that pointer dangling.
  return tmpl;
}

}  // namespace res
