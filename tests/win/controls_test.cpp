/*
 * Drives a few controls by hand and checks the state they keep and the commands their parent
 * receives. Each test creates a dialog window and its children with CreateWindowExW, so no
 * template and no modal loop takes part. Clicks and sent messages have taken effect when the call
 * returns, which is why results are read on the next line. The fixture resets the window system
 * before and after each test, so windows of one test do not reach the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/win.h"

namespace {

constexpr int kBoxId = 1083;
constexpr int kButtonId = 6;
constexpr int kStaticId = 1019;

struct Call {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Call&) const = default;
};

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetWindowSystem(); }
  void TearDown() override { ResetWindowSystem(); }
};

TEST_F(ControlsTest, ClickOnAutoCheckBoxTogglesBeforeTheParentHearsOfIt) {
  std::vector<int> checkSeenByParent;
  std::vector<Call> commands;
  HWND dlg = CreateWindowExW(WindowKind::Dialog, 0, 0, u"d", 0, 0, 100, 100, 0, 0, nullptr);
  HWND box = CreateWindowExW(WindowKind::CheckBox, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, u"box", 0, 0, 10, 10,
                             dlg, kBoxId, nullptr);
  // Installed only now because the procedure reads box, which must exist before a command can
  // arrive.
  SetWindowProc(dlg, [&](HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND) {
      commands.push_back({h, m, w, l});
      // Read inside the handler, this shows the toggle came first: the first click takes 0 to 1,
      // the second 1 to 0, hence {1, 0}.
      checkSeenByParent.push_back(SendMessageW(box, BM_GETCHECK, 0, 0));
    }
    return DefWindowProcW(h, m, w, l);
  });
  ClickControl(box);
  ClickControl(box);
  EXPECT_EQ(checkSeenByParent, (std::vector<int>{1, 0}));
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], (Call{dlg, WM_COMMAND, MAKEWPARAM(kBoxId, BN_CLICKED), static_cast<LPARAM>(box)}));
}

TEST_F(ControlsTest, SetCheckNeverNotifiesAndPushButtonsKeepNoCheck) {
  int commands = 0;
  HWND dlg = CreateWindowExW(WindowKind::Dialog, 0, 0, u"d", 0, 0, 100, 100, 0, 0,
                             [&](HWND h, UINT m, WPARAM w, LPARAM l) {
                               if (m == WM_COMMAND) ++commands;
                               return DefWindowProcW(h, m, w, l);
                             });
  HWND box = CreateWindowExW(WindowKind::CheckBox, WS_CHILD | BS_AUTOCHECKBOX, 0, u"", 0, 0, 1, 1, dlg, kBoxId, nullptr);
  HWND button = CreateWindowExW(WindowKind::PushButton, WS_CHILD, 0, u"", 0, 0, 1, 1, dlg, kButtonId, nullptr);
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(commands, 0);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), 0);
  // The click proves that the counter works, so the zero after the two BM_SETCHECK messages means
  // something.
  ClickControl(button);
  EXPECT_EQ(commands, 1);
}

TEST_F(ControlsTest, ControlsKeepTheirOwnState) {
  HWND dlg = CreateWindowExW(WindowKind::Dialog, 0, 0, u"", 0, 0, 100, 100, 0, 0, nullptr);
  HWND c = CreateWindowExW(WindowKind::Static, WS_CHILD | WS_VISIBLE, 0, u"Static", 1, 2, 3, 4, dlg, kStaticId, nullptr);
  EXPECT_EQ(GetWindowTextW(c), u"Static");
  EXPECT_TRUE(IsWindowVisible(c));
  EXPECT_TRUE(IsWindowEnabled(c));
  // A RECT holds edges, not a size: 1 + 3 = 4 and 2 + 4 = 6.
  EXPECT_EQ(GetWindowRect(c), (RECT{1, 2, 4, 6}));
  SetWindowTextW(c, u"设置成功,重启后生效");
  ShowWindow(c, SW_HIDE);
  EnableWindow(c, FALSE);
  MoveWindow(c, 540, 395, 260, 20, TRUE);
  HFONT f = CreateFontW(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 1, 0, 0, 5, 0, u"Tahoma");
  SendMessageW(c, WM_SETFONT, f, TRUE);
  EXPECT_EQ(GetWindowTextW(c), u"设置成功,重启后生效");
  EXPECT_FALSE(IsWindowVisible(c));
  EXPECT_FALSE(IsWindowEnabled(c));
  EXPECT_EQ(GetWindowRect(c), (RECT{540, 395, 800, 415}));
  EXPECT_EQ(GetWindowFont(c), f);
  EXPECT_EQ(GetDlgItem(dlg, kStaticId), c);
  EXPECT_EQ(GetDlgCtrlID(c), kStaticId);
  EXPECT_EQ(GetParent(c), dlg);
  ASSERT_NE(GetFontInfo(f), nullptr);
  EXPECT_EQ(GetFontInfo(f)->lfFaceName, u"Tahoma");
  // The first delete frees the font, so the same handle fails the second time. Font details have
  // to be read before this.
  EXPECT_TRUE(DeleteObject(f));
  EXPECT_FALSE(DeleteObject(f));
}

}  // namespace
