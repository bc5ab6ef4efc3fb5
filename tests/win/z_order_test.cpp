/*
 * Checks how top-level windows are stacked and which one counts as active. Each test opens plain
 * windows, sometimes a modal dialog with an owner, and compares GetTopLevelWindows, which lists
 * them from back to front, with the expected order. Topmost windows form a band at the end of that
 * list, and an owned dialog stands after its owner. The dialog tests run their checks from inside
 * the modal loop.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/win/win.h"

namespace {

constexpr int kOwnedTemplate = 910;
// Registration takes the address, so the template has static storage and outlives every test.
const DialogTemplate kOwned{kOwnedTemplate, WS_POPUP | WS_VISIBLE, 0, u"System", 8, 0, 0, 40, 20, {}};

class ZOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    RegisterDialogTemplate(&kOwned);
  }
  void TearDown() override { ResetWindowSystem(); }

  static HWND Plain(DWORD style = WS_POPUP | WS_VISIBLE) {
    return CreateWindowExW(WindowKind::Generic, style, 0, u"", 0, 0, 10, 10, 0, 0, nullptr);
  }
  // The two flags make the call ignore the zero position and size, so only the stacking changes.
  static void MakeTopmost(HWND h) { SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

  // Opens a modal dialog owned by owner and runs whileOpen inside it, the dialog shown.
  static void WithOwnedDialog(HWND owner, const std::function<void(HWND)>& whileOpen) {
    DialogBoxParamW(kOwnedTemplate, owner, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // Posting puts the body off until the modal loop dispatches it, when the dialog is already
      // shown. EndDialog then lets DialogBoxParamW return, so the checks have run by the time this
      // helper does.
      if (m == WM_INITDIALOG) PostMessageW(h, WM_APP, 0, 0);
      if (m == WM_APP) {
        whileOpen(h);
        EndDialog(h, IDOK);
      }
      return DefWindowProcW(h, m, w, l);
    });
  }
};

TEST_F(ZOrderTest, TopmostWindowsStayAboveWindowsOpenedLater) {
  HWND first = Plain();
  MakeTopmost(first);
  HWND later = Plain();
  // The later window comes first in the list, which means behind, despite being opened last.
  EXPECT_EQ(GetTopLevelWindows(), (std::vector<HWND>{later, first}));
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_FALSE(IsTopmost(later));
}

TEST_F(ZOrderTest, DialogOfATopmostWindowIsTopmostAndAboveItsOwner) {
  HWND owner = Plain();
  MakeTopmost(owner);
  WithOwnedDialog(owner, [&](HWND dialog) {
    HWND later = Plain();
    EXPECT_TRUE(IsTopmost(dialog));
    EXPECT_EQ(GetOwner(dialog), owner);
    EXPECT_EQ(GetTopLevelWindows(), (std::vector<HWND>{later, owner, dialog}));
    EXPECT_EQ(GetActiveWindow(), dialog);
  });
}

TEST_F(ZOrderTest, RaisingAnOwnerBringsItsDialogAlong) {
  HWND owner = Plain();
  WithOwnedDialog(owner, [&](HWND dialog) {
    HWND other = Plain();
    // Outside the topmost band the newest window is in front, so other ends the list.
    EXPECT_EQ(GetTopLevelWindows(), (std::vector<HWND>{owner, dialog, other}));
    // The owner becomes topmost while its dialog is open: the dialog follows it into the band.
    MakeTopmost(owner);
    EXPECT_EQ(GetTopLevelWindows(), (std::vector<HWND>{other, owner, dialog}));
    EXPECT_TRUE(IsTopmost(dialog));
  });
}

TEST_F(ZOrderTest, ActiveWindowIsTheFrontmostVisibleOne) {
  struct Case {
    const char* name;
    bool topmostFirst;    // the first window made topmost
    bool secondVisible;   // the second, opened later, shown
    int expectedActive;   // 0 none, 1 first, 2 second
  };
  const Case cases[] = {
      {"the later window is in front", false, true, 2},
      {"a hidden window is passed over", false, false, 1},
      {"topmost beats a later window", true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once per test and not per case, so windows from the previous row must be cleared
    // here.
    ResetWindowSystem();
    HWND first = Plain();
    if (c.topmostFirst) MakeTopmost(first);
    HWND second = Plain(c.secondVisible ? WS_POPUP | WS_VISIBLE : WS_POPUP);
    HWND expected = c.expectedActive == 1 ? first : c.expectedActive == 2 ? second : 0;
    EXPECT_EQ(GetActiveWindow(), expected);
  }
  ResetWindowSystem();
  // With no windows left the answer is the null handle.
  EXPECT_EQ(GetActiveWindow(), 0u);
}

}  // namespace
