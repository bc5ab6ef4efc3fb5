// The dialog manager's keyboard: focus order, Space, Enter, Escape, focus cues, characters.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "platform/win/win.h"

namespace {

constexpr int kTemplateId = 901;
constexpr int kDefaultTemplateId = 902;
constexpr int kFirstBox = 101, kLabel = 102, kHiddenBox = 103, kDisabledBox = 104, kZeroButton = 105;
constexpr int kApply = 106, kExit = IDOK;
// No area with one side left: as unreachable as no size at all.
constexpr int kFlatButton = 107, kThinButton = 108;

constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

std::vector<DialogItemTemplate> Items(DWORD exitStyle) {
  return {
      {kFirstBox, ControlKind::CheckBox, kTab | BS_AUTOCHECKBOX, u"USB", 5, 5, 60, 10},
      {kLabel, ControlKind::Static, WS_CHILD | WS_VISIBLE | WS_GROUP, u"Label", 5, 20, 60, 10},
      {kHiddenBox, ControlKind::CheckBox, WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, u"Hidden", 5, 35, 60, 10},
      {kDisabledBox, ControlKind::CheckBox, kTab | WS_DISABLED | BS_AUTOCHECKBOX, u"Off", 5, 50, 60, 10},
      {kZeroButton, ControlKind::PushButton, kTab | BS_PUSHBUTTON, u"Zero", 5, 65, 0, 0},
      {kFlatButton, ControlKind::PushButton, kTab | BS_PUSHBUTTON, u"Flat", 5, 70, 40, 0},
      {kThinButton, ControlKind::PushButton, kTab | BS_PUSHBUTTON, u"Thin", 50, 70, 0, 10},
      {kApply, ControlKind::PushButton, kTab | BS_PUSHBUTTON, u"Apply", 70, 5, 40, 14},
      {kExit, ControlKind::PushButton, kTab | exitStyle, u"Exit", 70, 25, 40, 14},
  };
}

// Has no default button, so Enter on a check box finds nothing to press unless a test sets a
// default.
const DialogTemplate kTemplate{kTemplateId, WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 0, 120, 80,
                               Items(BS_PUSHBUTTON)};
const DialogTemplate kDefaultTemplate{kDefaultTemplateId, WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 0, 120, 80,
                                      Items(BS_DEFPUSHBUTTON)};

struct Key {
  BYTE vk;
  bool shift = false;
};

// Only reports the events. The dialog acts on them when its loop takes them from the queue, so
// their effect has to be checked in a later step of Run, not right after this call.
void Press(Key k) {
  if (k.shift) keybd_event(VK_SHIFT, 0, 0, 0);
  keybd_event(k.vk, 0, 0, 0);
  keybd_event(k.vk, 0, KEYEVENTF_KEYUP, 0);
  if (k.shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
}

int FocusId() { return GetDlgCtrlID(GetFocus()); }

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    RegisterDialogTemplate(&kTemplate);
    RegisterDialogTemplate(&kDefaultTemplate);
  }
  void TearDown() override { ResetWindowSystem(); }

  // Runs the dialog modally; each step runs once the keys of the step before have been handled
  // by the dialog's own loop. Commands reach m_commands; IDCANCEL ends the dialog.
  int Run(std::vector<std::function<void(HWND)>> steps, int templateId = kTemplateId) {
    // The procedure captures this counter and the steps by reference; both outlive it because
    // DialogBoxParamW returns only after the dialog has ended.
    size_t next = 0;
    auto proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_INITDIALOG) PostMessageW(h, WM_APP, 0, 0);
      if (m == WM_APP) {
        if (next < steps.size()) {
          steps[next++](h);
          PostMessageW(h, WM_APP, 0, 0);  // behind the keys just pressed
        } else {
          // Out of steps. The 7 differs from IDCANCEL, so the result tells a finished run from a
          // cancelled one.
          EndDialog(h, 7);
        }
      }
      if (m == WM_COMMAND) {
        m_commands.push_back({LOWORD(w), HIWORD(w), static_cast<HWND>(l)});
        // Ending here drops the steps not yet run. A test with steps after a cancel has to clear
        // m_cancelEnds first.
        if (LOWORD(w) == IDCANCEL && m_cancelEnds) EndDialog(h, IDCANCEL);
      }
      // TRUE lets the dialog manager put the focus on the first tab stop, which the tests take as
      // their starting point.
      if (m == WM_INITDIALOG) return TRUE;
      return DefWindowProcW(h, m, w, l);
    };
    return DialogBoxParamW(templateId, 0, proc);
  }

  // One WM_COMMAND taken apart: the low word of wParam is the id, the high word the notification
  // code, and lParam the sending control, 0 when there is none.
  struct Command {
    WORD id, code;
    HWND from;
    bool operator==(const Command&) const = default;
  };
  std::vector<Command> m_commands;
  bool m_cancelEnds = true;
};

// focus needs one entry for each key, since both lists are read with the same index.
struct FocusCase {
  const char* name;
  std::vector<Key> keys;
  std::vector<int> focus;  // after each key
};
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class FocusOrderTest : public KeyboardTest, public ::testing::WithParamInterface<FocusCase> {};

// Hidden, disabled, zero-size and non-tab-stop controls are passed over, in template order.
TEST_P(FocusOrderTest, TabMovesThroughTheReachableControls) {
  const FocusCase& c = GetParam();
  std::vector<std::function<void(HWND)>> steps;
  steps.push_back([](HWND) { EXPECT_EQ(FocusId(), kFirstBox) << "the first tab stop starts with the focus"; });
  for (size_t i = 0; i < c.keys.size(); ++i) {
    // Copied into locals and captured by value, because the steps run after this loop has ended.
    Key k = c.keys[i];
    int expected = c.focus[i];
    // Pressing and checking are separate steps so that the dialog's loop can take the key between
    // them.
    steps.push_back([k](HWND) { Press(k); });
    steps.push_back([expected, i](HWND) { EXPECT_EQ(FocusId(), expected) << "after key " << i; });
  }
  Run(steps);
}

// Forward from the first box (101), Tab passes over 102 to 105 and lands on Apply, then Exit, then
// wraps to the first box. Backward from the first box wraps straight to Exit.
INSTANTIATE_TEST_SUITE_P(
    Keys, FocusOrderTest,
    ::testing::Values(
        FocusCase{"TabForwardWraps", {{VK_TAB}, {VK_TAB}, {VK_TAB}}, {kApply, kExit, kFirstBox}},
        FocusCase{"ShiftTabBackwardWraps", {{VK_TAB, true}, {VK_TAB, true}, {VK_TAB, true}}, {kExit, kApply, kFirstBox}},
        FocusCase{"ForwardThenBack", {{VK_TAB}, {VK_TAB, true}}, {kApply, kFirstBox}},
        // Letters, digits and Space leave the focus where it is.
        FocusCase{"OtherKeysKeepTheFocus", {{'A'}, {'1'}, {VK_BACK}}, {kFirstBox, kFirstBox, kFirstBox}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(KeyboardTest, ShiftTakenWithTheTabNotWhenTheDriverReportedIt) {
  // Every event is reported before the loop takes any: Shift is already up again by then.
  Run({[](HWND) {
         keybd_event(VK_SHIFT, 0, 0, 0);
         keybd_event(VK_TAB, 0, 0, 0);
         keybd_event(VK_TAB, 0, KEYEVENTF_KEYUP, 0);
         keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
         // This state follows the events as they are reported, so Shift is up here although its
         // messages still wait in the queue.
         EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
       },
       [](HWND) {
         // Backward from the first box is Exit. Had the Tab been judged by the state at reporting
         // time, it would have gone forward to Apply.
         EXPECT_EQ(FocusId(), kExit);
         EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
       }});
}

TEST_F(KeyboardTest, FocusAndTabStopsFollowTheControlsAsTheyChange) {
  Run({[](HWND h) {
         ShowWindow(GetDlgItem(h, kHiddenBox), SW_SHOW);
         EnableWindow(GetDlgItem(h, kApply), FALSE);
         // The box just shown follows the first one in template order, so Tab must stop there
         // before it comes to the buttons.
         Press({VK_TAB});
       },
       [](HWND h) {
         EXPECT_EQ(FocusId(), kHiddenBox);
         // The focused control goes: Tab starts again from the first.
         DestroyWindow(GetDlgItem(h, kHiddenBox));
         EXPECT_EQ(GetFocus(), 0u);
         Press({VK_TAB});
       },
       [](HWND) { EXPECT_EQ(FocusId(), kFirstBox); }});
}

TEST_F(KeyboardTest, NoTabStopLeavesNothingFocusedAndTabDoesNothing) {
  Run({[](HWND h) {
    for (HWND c : GetChildWindows(h)) EnableWindow(c, FALSE);
    EXPECT_EQ(GetNextDlgTabItem(h, 0, FALSE), 0u);
    // The starting control is disabled too, so a full round backward must end with 0 instead of
    // giving it back.
    EXPECT_EQ(GetNextDlgTabItem(h, GetDlgItem(h, kFirstBox), TRUE), 0u);
  }});
}

TEST_F(KeyboardTest, SpaceClicksTheFocusedBoxOrButtonOnceWhileHeld) {
  Run({[](HWND) {
         keybd_event(VK_SPACE, 0, 0, 0);
         keybd_event(VK_SPACE, 0, 0, 0);  // auto-repeat
         // Two downs and one up must make one click. A second click would switch the box back to 0
         // and leave two commands in the list.
         keybd_event(VK_SPACE, 0, KEYEVENTF_KEYUP, 0);
       },
       [&](HWND h) {
         HWND box = GetDlgItem(h, kFirstBox);
         EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), 1) << "the auto box toggled itself";
         EXPECT_EQ(m_commands, (std::vector<Command>{{kFirstBox, BN_CLICKED, box}}));
         // Emptied so that the next step compares only the commands its own keys caused.
         m_commands.clear();
         // Both presses can be queued in one step: the loop takes the Tab first, so the Space
         // finds Apply focused.
         Press({VK_TAB});
         Press({VK_SPACE});
       },
       [&](HWND h) {
         EXPECT_EQ(m_commands, (std::vector<Command>{{kApply, BN_CLICKED, GetDlgItem(h, kApply)}}));
         m_commands.clear();
         // A focused control that was disabled since takes no keys.
         EnableWindow(GetDlgItem(h, kApply), FALSE);
         Press({VK_SPACE});
       },
       [&](HWND) { EXPECT_TRUE(m_commands.empty()); }});
}

struct EnterCase {
  const char* name;
  int templateId;
  int tabs;       // Tab presses before Enter
  int setDefId;   // DM_SETDEFID first, 0: none
  int pressed;    // the command Enter gives, 0: none
  bool disableFocused = false;  // the control the Tabs reached is disabled before Enter
};
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

class EnterTest : public KeyboardTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterTest, EnterPressesTheFocusedButtonElseTheDefault) {
  const EnterCase& c = GetParam();
  Run({[&](HWND h) {
         // Sent rather than posted, so the new default is in place before any of the queued keys
         // is handled.
         if (c.setDefId) SendMessageW(h, DM_SETDEFID, static_cast<WPARAM>(c.setDefId), 0);
         for (int i = 0; i < c.tabs; ++i) Press({VK_TAB});
       },
       [&](HWND) {
         // This needs its own step: GetFocus names the control the Tabs reached only once the loop
         // has handled them.
         if (c.disableFocused) EnableWindow(GetFocus(), FALSE);
         keybd_event(VK_RETURN, 0, 0, 0);
         keybd_event(VK_RETURN, 0, 0, 0);  // held: still one press
         keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
       },
       [&](HWND h) {
         // Stays empty when pressed is 0, so the same comparison shows that no command came at
         // all.
         std::vector<Command> expected;
         if (c.pressed) expected.push_back({static_cast<WORD>(c.pressed), BN_CLICKED, GetDlgItem(h, c.pressed)});
         EXPECT_EQ(m_commands, expected);
         EXPECT_EQ(SendMessageW(GetDlgItem(h, kFirstBox), BM_GETCHECK, 0, 0), 0) << "Enter is no Space";
       }},
      c.templateId);
}

// One Tab from the first box reaches Apply, which then beats the default Exit. With Apply disabled
// while focused, Enter falls back to Exit. A disabled control named as the default gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, EnterTest,
    ::testing::Values(EnterCase{"OnABoxWithoutDefaultNothing", kTemplateId, 0, 0, 0},
                      EnterCase{"OnABoxTheTemplatesDefault", kDefaultTemplateId, 0, 0, kExit},
                      EnterCase{"OnABoxTheDefaultSet", kTemplateId, 0, kApply, kApply},
                      EnterCase{"OnAButtonThatButton", kDefaultTemplateId, 1, 0, kApply},
                      EnterCase{"DisabledDefaultNothing", kDefaultTemplateId, 0, kDisabledBox, 0},
                      EnterCase{"OnADisabledButtonTheDefault", kDefaultTemplateId, 1, 0, kExit, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(KeyboardTest, EscapeSendsCancelWhereverTheFocusIs) {
  // The Tab moves the focus to Apply first, so the cancel is seen to come from the dialog and not
  // from the control that started with the focus.
  int result = Run({[](HWND) {
    Press({VK_TAB});
    Press({VK_ESCAPE});
  }});
  EXPECT_EQ(result, IDCANCEL);
  // No control 2 in this dialog: the command comes from none.
  EXPECT_EQ(m_commands, (std::vector<Command>{{IDCANCEL, BN_CLICKED, 0}}));
}

// A held Escape cancels once; a disabled Cancel button takes Escape away.
TEST_F(KeyboardTest, HeldEscapeCancelsOnceAndADisabledCancelButtonNotAtAll) {
  // Otherwise the first cancel would end the dialog and the steps that follow would not run.
  m_cancelEnds = false;
  Run({[](HWND) {
         keybd_event(VK_ESCAPE, 0, 0, 0);
         keybd_event(VK_ESCAPE, 0, 0, 0);  // auto-repeat
         keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
       },
       [&](HWND h) {
         EXPECT_EQ(m_commands, (std::vector<Command>{{IDCANCEL, BN_CLICKED, 0}}));
         m_commands.clear();
         // From here on a control with the id IDCANCEL exists, and being disabled it must swallow
         // the Escape below.
         CreateWindowExW(WindowKind::PushButton, WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, u"Cancel", 0, 0, 20, 10, h,
                         IDCANCEL, nullptr);
         Press({VK_ESCAPE});
       },
       [&](HWND) { EXPECT_TRUE(m_commands.empty()); }});
}

TEST_F(KeyboardTest, FocusCuesAppearWithTheFirstKeyInThatDialog) {
  Run({[](HWND h) {
         HWND box = GetDlgItem(h, kFirstBox);
         // The bit means hidden: set, no focus cue is drawn; cleared, cues show.
         EXPECT_TRUE(SendMessageW(box, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
         ClickControl(box);  // a touch shows none
         EXPECT_TRUE(SendMessageW(box, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
         // Shift alone moves no focus and types nothing, so the cues are seen to depend on a key
         // having come, not on what it does.
         Press({VK_SHIFT});
       },
       [](HWND h) {
         // Asked of Apply, which never had the focus, because the cue state is shared by the
         // dialog's controls.
         EXPECT_FALSE(SendMessageW(GetDlgItem(h, kApply), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
         EXPECT_EQ(FocusId(), kFirstBox);
       }});
}

TEST_F(KeyboardTest, KeysGoToTheFrontWindowsFocusOnly) {
  HWND back = CreateWindowExW(WindowKind::Dialog, WS_POPUP | WS_VISIBLE, 0, u"", 0, 0, 10, 10, 0, 0, nullptr);
  HWND backBox = CreateWindowExW(WindowKind::CheckBox, kTab | BS_AUTOCHECKBOX, 0, u"", 0, 0, 5, 5, back, 9, nullptr);
  // Has to happen before Run, while this window is the one in front.
  SetFocus(backBox);
  EXPECT_EQ(GetFocus(), backBox);
  Run({[](HWND) { Press({VK_SPACE}); },
       [&](HWND) {
         // The dialog in front took the key; the window behind keeps its own focus for later.
         EXPECT_EQ(SendMessageW(backBox, BM_GETCHECK, 0, 0), 0);
         // The one command is the Space clicking the first box of the dialog in front.
         EXPECT_EQ(m_commands.size(), 1u);
       }});
  // With the modal dialog gone, the window behind is in front again and its remembered focus
  // counts.
  EXPECT_EQ(GetFocus(), backBox);
}

struct CharCase {
  BYTE vk;
  bool shift;
  char16_t typed;  // 0: none
};

TEST(TranslateMessageTest, KeysTypeTheirCharactersFirstInTheQueue) {
  const CharCase cases[] = {{'A', false, u'a'}, {'A', true, u'A'},       {'7', false, u'7'},
                            {'7', true, 0},     {VK_NUMPAD0 + 3, false, u'3'}, {VK_BACK, false, u'\b'},
                            {VK_SPACE, false, u' '}, {VK_SHIFT, false, 0}};
  for (const CharCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "vk " << int(c.vk) << (c.shift ? " shifted" : ""));
    // A reset for each case also clears keys left down, since the cases report no key up.
    ResetWindowSystem();
    HWND w = CreateWindowExW(WindowKind::Dialog, WS_POPUP | WS_VISIBLE, 0, u"", 0, 0, 10, 10, 0, 0, nullptr);
    if (c.shift) keybd_event(VK_SHIFT, 0, 0, 0);
    keybd_event(c.vk, 0, 0, 0);
    // A marker queued before the key is translated. If WM_CHAR still comes out ahead of it, the
    // character was put at the front of the queue.
    PostMessageW(w, WM_APP, 0, 0);
    MSG m;
    // Takes Shift's own key down first, so that Shift counts as held when the next key is
    // translated.
    if (c.shift) {
      ASSERT_TRUE(PeekMessageW(&m));
    }
    ASSERT_TRUE(PeekMessageW(&m));
    ASSERT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.hwnd, w) << "nothing focused: the window in front";
    // TRUE only when a character was made. Shift with 7 makes none here, nor does Shift alone.
    EXPECT_EQ(TranslateMessage(&m), c.typed ? TRUE : FALSE);
    ASSERT_TRUE(PeekMessageW(&m));
    // Without a character, the message just taken must already be the marker.
    if (c.typed) {
      EXPECT_EQ(m.message, WM_CHAR);
      EXPECT_EQ(m.wParam, static_cast<WPARAM>(c.typed));
      ASSERT_TRUE(PeekMessageW(&m));
    }
    EXPECT_EQ(m.message, WM_APP);
  }
  // There is no fixture here, so the test clears up after its last case itself.
  ResetWindowSystem();
}

TEST(KeybdEventTest, NothingShownNothingPosted) {
  ResetWindowSystem();
  // Created without WS_VISIBLE, so no window is in front to receive the key and the queue must
  // stay empty.
  CreateWindowExW(WindowKind::Dialog, WS_POPUP, 0, u"", 0, 0, 10, 10, 0, 0, nullptr);
  keybd_event(VK_TAB, 0, 0, 0);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m));
  ResetWindowSystem();
}

}  // namespace
