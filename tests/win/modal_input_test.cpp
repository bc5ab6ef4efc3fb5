// Input only to the window in front: a modal dialog takes its owner's taps and keys for its run,
// and gives them back as it ends; the program's own EnableWindow keeps its meaning beside it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/win/win.h"

namespace {

constexpr int kTemplateId = 905;
constexpr int kExitId = IDOK;

// About 150 x 130 pixels at 0,0; the owner's box lies outside it.
const DialogTemplate kTemplate{kTemplateId, WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, u"System", 8, 0, 0, 100, 80,
                               {{kExitId, ControlKind::PushButton, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, u"EXIT",
                                 10, 20, 50, 14}}};
constexpr int kBoxX = 310, kBoxY = 210;

void Tap(int x, int y) {
  mouse_event(MOUSEEVENTF_LEFTDOWN, x, y, 0, 0);
  mouse_event(MOUSEEVENTF_LEFTUP, x, y, 0, 0);
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m)) DispatchMessageW(&m);
}

class ModalInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    RegisterDialogTemplate(&kTemplate);
    m_owner = CreateWindowExW(WindowKind::Dialog, WS_POPUP | WS_VISIBLE, 0, u"", 0, 0, 400, 300, 0, 0, nullptr);
    m_box = CreateWindowExW(WindowKind::CheckBox, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, u"", 300,
                            200, 80, 20, m_owner, 7, nullptr);
  }
  void TearDown() override { ResetWindowSystem(); }

  // Runs the dialog modally over `owner`; each step runs once the input of the step before has
  // been taken by the dialog's own loop, then the dialog ends.
  int Run(HWND owner, std::vector<std::function<void(HWND)>> steps, int x = 0) {
    size_t next = 0;
    auto proc = [&, x](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_INITDIALOG) {
        if (x) MoveWindow(h, x, 0, GetWindowRect(h).Width(), GetWindowRect(h).Height(), TRUE);
        PostMessageW(h, WM_APP, 0, 0);
      }
      if (m == WM_APP) {
        if (next < steps.size()) {
          steps[next++](h);
          PostMessageW(h, WM_APP, 0, 0);  // behind the input just queued
        } else {
          EndDialog(h, 3);
        }
      }
      if (m == WM_COMMAND) m_commands.push_back({h, LOWORD(w)});
      if (m == WM_INITDIALOG) return TRUE;
      return DefWindowProcW(h, m, w, l);
    };
    return DialogBoxParamW(kTemplateId, owner, proc);
  }

  bool Ticked() { return SendMessageW(m_box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

  struct Command {
    HWND dialog;
    int id;
    bool operator==(const Command&) const = default;
  };
  std::vector<Command> m_commands;
  HWND m_owner = 0, m_box = 0;
};

TEST_F(ModalInputTest, TheOwnerTakesNoTapWhileTheDialogRunsAndTakesItAfter) {
  ASSERT_EQ(WindowFromPoint(kBoxX, kBoxY), m_box);
  EXPECT_EQ(Run(m_owner, {[](HWND) { Tap(kBoxX, kBoxY); },
                          [&](HWND) {
                            EXPECT_FALSE(Ticked()) << "a tap behind the dialog reached its owner";
                            EXPECT_EQ(WindowFromPoint(kBoxX, kBoxY), 0u);
                            // The program's own flag is not the dialog's business.
                            EXPECT_TRUE(IsWindowEnabled(m_owner));
                          }}),
            3);
  Tap(kBoxX, kBoxY);
  Pump();
  EXPECT_TRUE(Ticked());
}

TEST_F(ModalInputTest, KeysForTheOwnerAreLostWhileTheDialogRuns) {
  SetFocus(m_box);
  // Before the dialog shows, the owner is in front; its focus must not take the key.
  auto proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_INITDIALOG) {
      keybd_event(VK_SPACE, 0, 0, 0);
      keybd_event(VK_SPACE, 0, KEYEVENTF_KEYUP, 0);
      PostMessageW(h, WM_APP, 0, 0);
      return FALSE;
    }
    if (m == WM_APP) EndDialog(h, 1);
    return DefWindowProcW(h, m, w, l);
  };
  // Never shown: the owner stays the window in front for the whole run.
  static const DialogTemplate kHidden{kTemplateId + 1, WS_POPUP, 0, nullptr, 0, 0, 0, 100, 80, {}};
  RegisterDialogTemplate(&kHidden);
  DialogBoxParamW(kTemplateId + 1, m_owner, proc);
  EXPECT_FALSE(Ticked());
  keybd_event(VK_SPACE, 0, 0, 0);
  Pump();
  EXPECT_TRUE(Ticked());
}

TEST_F(ModalInputTest, WhatTheProgramDisabledStaysDisabledAfterTheDialog) {
  Run(m_owner, {[&](HWND) { EnableWindow(m_owner, FALSE); }});
  EXPECT_FALSE(IsWindowEnabled(m_owner));
  Tap(kBoxX, kBoxY);
  Pump();
  EXPECT_FALSE(Ticked());
  // And what it disabled before the dialog stays so too.
  Run(m_owner, {});
  EXPECT_FALSE(IsWindowEnabled(m_owner));
  EXPECT_EQ(WindowFromPoint(kBoxX, kBoxY), 0u);
  EnableWindow(m_owner, TRUE);
  Tap(kBoxX, kBoxY);
  Pump();
  EXPECT_TRUE(Ticked());
}

TEST_F(ModalInputTest, APressHeldWhenADialogComesUpIsLetGoWithoutAClick) {
  auto pushed = [&] { return (SendMessageW(m_box, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; };
  mouse_event(MOUSEEVENTF_LEFTDOWN, kBoxX, kBoxY, 0, 0);
  Pump();
  ASSERT_TRUE(pushed());
  std::vector<UINT> seen;
  SetWindowProc(m_box, [&](HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_LBUTTONUP || m == WM_MOUSEMOVE || m == WM_CAPTURECHANGED) seen.push_back(m);
    return DefWindowProcW(h, m, w, l);
  });
  Run(m_owner, {[](HWND) { mouse_event(MOUSEEVENTF_LEFTUP, kBoxX, kBoxY, 0, 0); },
                [&](HWND) {
                  EXPECT_FALSE(pushed());
                  EXPECT_EQ(GetCapture(), 0u);
                }});
  EXPECT_FALSE(Ticked());
  // Let go by the platform; the release itself never reached the window behind the dialog.
  EXPECT_EQ(seen, std::vector<UINT>{WM_CAPTURECHANGED});
}

// A second dialog of the same owner, opened from the first, blocks the first too (the owner's
// other top-level window) and only for its own run.
TEST_F(ModalInputTest, ADialogOpenedFromADialogBlocksItsOwnersOtherWindows) {
  const int exitX = 20, exitY = 35;  // the first dialog's EXIT, left of the second one
  HWND first = 0;
  Run(m_owner,
      {[&](HWND h) {
         first = h;
         ASSERT_EQ(WindowFromPoint(exitX, exitY), GetDlgItem(h, kExitId));
         Run(m_owner,
             {[&](HWND) { Tap(exitX, exitY); },
              [&](HWND) {
                EXPECT_EQ(WindowFromPoint(exitX, exitY), 0u);
                EXPECT_EQ(WindowFromPoint(kBoxX, kBoxY), 0u);
              }},
             200);
         EXPECT_TRUE(m_commands.empty()) << "the first dialog took a tap while the second ran";
         // Back with the first dialog: its controls take taps again, the owner still none.
         EXPECT_EQ(WindowFromPoint(exitX, exitY), GetDlgItem(h, kExitId));
         EXPECT_EQ(WindowFromPoint(kBoxX, kBoxY), 0u);
         Tap(exitX, exitY);
       },
       [&](HWND) {}});
  EXPECT_EQ(m_commands, (std::vector<Command>{{first, kExitId}}));
  EXPECT_EQ(WindowFromPoint(kBoxX, kBoxY), m_box);
}

}  // namespace
