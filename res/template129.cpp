#include "res/control_ids.h"
#include "res/resources.h"

namespace res {

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kDefaultButton = kChild | BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD kPushButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kTextLine = kChild | SS_LEFT | SS_CENTERIMAGE | WS_GROUP;

// Keypad grid in dialog units: four rows of nine keys, "0" first, as the dialog later lays them out.
constexpr int kKeyLeft = 8, kKeyTop = 64, kKeyPitchX = 32, kKeyPitchY = 28, kKeyW = 28, kKeyH = 24;

constexpr const char16_t* kDigitCaptions[] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"0"};
constexpr const char16_t* kLetterCaptions[] = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I",
                                               u"J", u"K", u"L", u"M", u"N", u"O", u"P", u"Q", u"R",
                                               u"S", u"T", u"U", u"V", u"W", u"X", u"Y", u"Z"};

DialogItemTemplate Key(int id, const char16_t* caption, int slot) {
  return {id, ControlKind::PushButton, kPushButton, caption, kKeyLeft + kKeyPitchX * (slot % 9),
          kKeyTop + kKeyPitchY * (slot / 9), kKeyW, kKeyH};
}

DialogTemplate Build() {
  DialogTemplate t{IDD_MACHINENO_DIALOG, WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, u"System", 10, 0, 0, 301, 181,
                   {
                       {IDC_KEYPAD_EXIT, ControlKind::PushButton, kDefaultButton, u"Exit", 243, 40, 50, 14},
                       {IDC_KEYPAD_SET, ControlKind::PushButton, kPushButton, u"Xiugai", 243, 24, 50, 14},
                       {IDC_KEYPAD_CLEAR, ControlKind::PushButton, kPushButton, u"Clear", 243, 8, 50, 14},
                       {IDC_KEYPAD_STATUS, ControlKind::Static, kTextLine, u"Old", 8, 16, 150, 14},
                       {IDC_KEYPAD_NUMBER, ControlKind::Static, kTextLine, u"New", 8, 32, 150, 14},
                   }};
  // The digit keys run "1".."9" then "0"; the "0" key takes the first slot.
  for (int i = 0; i < 10; ++i) t.items.push_back(Key(IDC_FIRST_DIGIT_KEY + i, kDigitCaptions[i], (i + 1) % 10));
  for (int i = 0; i < 26; ++i) t.items.push_back(Key(IDC_FIRST_LETTER_KEY + i, kLetterCaptions[i], 10 + i));
  return t;
}

}  // namespace

// The dialog places every control itself when it starts; these positions only keep the
// template presentable on its own.
const DialogTemplate& MachineNoDialogTemplate() {
  static const DialogTemplate tmpl = Build();
  return tmpl;
}

}  // namespace res
