#include "res/resources.h"

namespace res {

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kCheckBox = kChild | BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kPushButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kStaticLeft = kChild | SS_LEFT | WS_GROUP;
constexpr DWORD kStatusLine = kChild | SS_CENTER | SS_CENTERIMAGE | WS_GROUP;
// The FM and AM read-outs carry different edit flags; both are read-only.
constexpr DWORD kFmValue = kChild | ES_CENTER | ES_MULTILINE | ES_AUTOHSCROLL | ES_NOHIDESEL | ES_OEMCONVERT |
                           ES_READONLY | ES_WANTRETURN | ES_NUMBER | WS_TABSTOP;
constexpr DWORD kAmValue = kChild | ES_CENTER | ES_MULTILINE | ES_AUTOHSCROLL | ES_READONLY | ES_NUMBER | WS_TABSTOP;

}  // namespace

// Item order is creation and tab order. The positions are the designer's scratch layout: the
// full-screen layout moves every control that is ever shown.
const DialogTemplate& SetupDialogTemplate() {
  static const DialogTemplate tmpl{
      IDD_FUNSETUP_DIALOG,
      WS_POPUP | WS_VISIBLE | DS_SETFONT,
      WS_EX_APPWINDOW | WS_EX_CAPTIONOKBTN,
      u"System",
      8,
      0, 0, 430, 288,
      {
        {1000, ControlKind::CheckBox, kCheckBox, u"Check1", 13, 18, 39, 10},
        {1001, ControlKind::CheckBox, kCheckBox, u"Check2", 58, 19, 39, 10},
        {1002, ControlKind::CheckBox, kCheckBox, u"Check3", 38, 7, 39, 10},
        {1003, ControlKind::CheckBox, kCheckBox, u"Check4", 384, 7, 39, 10},
        {1004, ControlKind::Static, kStaticLeft, u"Static", 14, 7, 57, 8},
        {1, ControlKind::PushButton, kPushButton, u"EXIT", 373, 267, 50, 14},
        {1006, ControlKind::PushButton, kPushButton, u"OK", 32, 267, 50, 14},
        {1007, ControlKind::Static, kStaticLeft, u"Static", 7, 36, 19, 8},
        {1008, ControlKind::CheckBox, kCheckBox, u"Check5", 15, 45, 39, 10},
        {1009, ControlKind::CheckBox, kCheckBox, u"Check6", 51, 38, 39, 10},
        {1010, ControlKind::CheckBox, kCheckBox, u"Check7", 384, 45, 39, 10},
        {1011, ControlKind::Static, kStaticLeft, u"Static", 25, 102, 19, 8},
        {1014, ControlKind::PushButton, kPushButton, u"FM+", 69, 20, 50, 14},
        {1015, ControlKind::PushButton, kPushButton, u"FM--", 97, 35, 50, 14},
        {1016, ControlKind::Edit, kFmValue, u"", 131, 145, 40, 14},
        {1019, ControlKind::Static, kStatusLine, u"Static", 31, 140, 19, 8},
        {1020, ControlKind::PushButton, kPushButton, u"AM+", 131, 18, 50, 14},
        {1021, ControlKind::PushButton, kPushButton, u"AM--", 93, 86, 50, 14},
        {1022, ControlKind::Edit, kAmValue, u"", 152, 90, 40, 14},
        {1017, ControlKind::CheckBox, kCheckBox, u"Check8", 56, 64, 39, 10},
        {1018, ControlKind::CheckBox, kCheckBox, u"Check9", 112, 64, 39, 10},
        {1023, ControlKind::CheckBox, kCheckBox, u"Check10", 43, 78, 43, 10},
        {1024, ControlKind::CheckBox, kCheckBox, u"Check11", 101, 78, 43, 10},
        {1025, ControlKind::CheckBox, kCheckBox, u"Check12", 31, 119, 43, 10},
        {1026, ControlKind::CheckBox, kCheckBox, u"Check13", 91, 118, 43, 10},
        {1027, ControlKind::CheckBox, kCheckBox, u"Check14", 27, 154, 43, 10},
        {1028, ControlKind::CheckBox, kCheckBox, u"Check15", 79, 154, 43, 10},
        {1029, ControlKind::CheckBox, kCheckBox, u"Check16", 148, 122, 43, 10},
        {1030, ControlKind::CheckBox, kCheckBox, u"Check17", 380, 151, 43, 10},
        {1031, ControlKind::PushButton, kPushButton, u"Setup", 137, 100, 50, 14},
        {1072, ControlKind::CheckBox, kCheckBox, u"Check18", 71, 135, 43, 10},
        {1073, ControlKind::CheckBox, kCheckBox, u"Check19", 121, 132, 43, 10},
        {1074, ControlKind::CheckBox, kCheckBox, u"Check20", 380, 134, 43, 10},
        {1076, ControlKind::CheckBox, kCheckBox, u"Check21", 61, 52, 43, 10},
        {1077, ControlKind::CheckBox, kCheckBox, u"Check22", 157, 63, 43, 10},
        {1078, ControlKind::CheckBox, kCheckBox, u"Check23", 152, 74, 43, 10},
        {1079, ControlKind::CheckBox, kCheckBox, u"Check24", 380, 81, 43, 10},
        {1080, ControlKind::CheckBox, kCheckBox, u"Check25", 380, 94, 43, 10},
        {1081, ControlKind::CheckBox, kCheckBox, u"Check26", 97, 271, 43, 10},
        {1082, ControlKind::CheckBox, kCheckBox, u"Check27", 129, 157, 43, 10},
        {1083, ControlKind::CheckBox, kCheckBox, u"Check28", 7, 90, 43, 10},
        {1084, ControlKind::CheckBox, kCheckBox, u"Check29", 51, 100, 43, 10},
        {1085, ControlKind::CheckBox, kCheckBox, u"Check30", 91, 7, 43, 10},
        {1086, ControlKind::CheckBox, kCheckBox, u"Check31", 113, 15, 43, 10},
        {1087, ControlKind::CheckBox, kCheckBox, u"Check32", 137, 52, 43, 10},
        {1088, ControlKind::CheckBox, kCheckBox, u"Check33", 81, 50, 43, 10},
        {1089, ControlKind::CheckBox, kCheckBox, u"Check34", 380, 110, 43, 10},
        {1090, ControlKind::CheckBox, kCheckBox, u"Check35", 105, 102, 43, 10},
        {1091, ControlKind::PushButton, kPushButton, u"Next", 7, 57, 50, 14},
        {1092, ControlKind::PushButton, kPushButton, u"Forward", 14, 71, 50, 14},
        {1093, ControlKind::CheckBox, kCheckBox, u"Check36", 229, 157, 43, 10},
        {1094, ControlKind::CheckBox, kCheckBox, u"Check37", 297, 171, 43, 10},
        {1095, ControlKind::CheckBox, kCheckBox, u"Check38", 230, 188, 43, 10},
        {1096, ControlKind::CheckBox, kCheckBox, u"Check39", 278, 195, 43, 10},
        {1097, ControlKind::CheckBox, kCheckBox, u"Check40", 227, 217, 43, 10},
        {1098, ControlKind::CheckBox, kCheckBox, u"Check41", 291, 230, 43, 10},
        {1099, ControlKind::CheckBox, kCheckBox, u"Check42", 251, 80, 43, 10},
        {1100, ControlKind::CheckBox, kCheckBox, u"Check43", 293, 90, 43, 10},
        {1101, ControlKind::CheckBox, kCheckBox, u"Check44", 237, 120, 43, 10},
        {1102, ControlKind::CheckBox, kCheckBox, u"Check45", 301, 115, 43, 10},
        {1103, ControlKind::CheckBox, kCheckBox, u"Check46", 31, 191, 43, 10},
        {1104, ControlKind::CheckBox, kCheckBox, u"Check47", 85, 191, 43, 10},
        {1105, ControlKind::CheckBox, kCheckBox, u"Check48", 141, 218, 43, 10},
        {1106, ControlKind::CheckBox, kCheckBox, u"Check49", 185, 243, 43, 10},
        {1107, ControlKind::CheckBox, kCheckBox, u"Check50", 153, 180, 43, 10},
        {1108, ControlKind::CheckBox, kCheckBox, u"Check51", 35, 230, 43, 10},
        {1109, ControlKind::CheckBox, kCheckBox, u"Check52", 89, 234, 43, 10},
        {1110, ControlKind::CheckBox, kCheckBox, u"Check53", 145, 233, 43, 10},
        {1111, ControlKind::Static, kStaticLeft, u"Static", 158, 150, 19, 8},
        {1112, ControlKind::CheckBox, kCheckBox, u"Check54", 247, 26, 43, 10},
        {1113, ControlKind::CheckBox, kCheckBox, u"Check55", 254, 52, 43, 10},
        {1114, ControlKind::CheckBox, kCheckBox, u"Check56", 343, 178, 43, 10},
        {1115, ControlKind::CheckBox, kCheckBox, u"Check57", 343, 198, 43, 10},
        {1116, ControlKind::CheckBox, kCheckBox, u"Check58", 345, 223, 43, 10},
        {1117, ControlKind::CheckBox, kCheckBox, u"Check59", 349, 240, 43, 10},
        {1118, ControlKind::CheckBox, kCheckBox, u"Check60", 327, 26, 43, 10},
        {1119, ControlKind::CheckBox, kCheckBox, u"Check61", 328, 49, 43, 10},
        {1120, ControlKind::CheckBox, kCheckBox, u"Check62", 289, 68, 43, 10},
        {1121, ControlKind::CheckBox, kCheckBox, u"Check63", 331, 81, 43, 10},
      }};
  return tmpl;
}

}  // namespace res
