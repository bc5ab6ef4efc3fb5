/*
 * Checks window rectangles, stacking and centring directly after each call, without a message
 * loop. Top-level windows are measured against a screen size the test sets itself, children
 * against their parent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/win.h"

namespace {

class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetWindowSystem(); }
  void TearDown() override { ResetWindowSystem(); }
};

TEST_F(GeometryTest, TopmostPlacementAndScreenMetrics) {
  SetScreenSize(1024, 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  HWND first = CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, u"", 0, 0, 100, 50, 0, 0, nullptr);
  HWND second = CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, u"", 0, 0, 10, 10, 0, 0, nullptr);
  CenterWindow(first);
  // (1024 - 100) / 2 = 462 and (768 - 50) / 2 = 359; the right and bottom edges add the size of
  // 100 x 50.
  EXPECT_EQ(GetWindowRect(first), (RECT{462, 359, 562, 409}));
  SetWindowPos(first, HWND_TOPMOST, 0, 0, 1024, 768, SWP_SHOWWINDOW);
  EXPECT_TRUE(IsTopmost(first));
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_EQ(GetWindowRect(first), (RECT{0, 0, 1024, 768}));
  // The list runs from back to front: first was created earlier, yet stands last because it became
  // topmost.
  EXPECT_EQ(GetTopLevelWindows(), (std::vector<HWND>{second, first}));
}

TEST_F(GeometryTest, SetWindowPosKeepsWhatItsFlagsKeep) {
  struct Case {
    const char* name;
    UINT flags;
    RECT expected;
  };
  // The window starts at (10, 20), 30 x 40; the call asks for (1, 2), 3 x 4.
  const Case cases[] = {
      {"move and size", 0, {1, 2, 4, 6}},
      {"size only", SWP_NOMOVE, {10, 20, 13, 24}},
      {"move only", SWP_NOSIZE, {1, 2, 31, 42}},
      {"neither", SWP_NOMOVE | SWP_NOSIZE, {10, 20, 40, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, u"", 10, 20, 30, 40, 0, 0, nullptr);
    // No flag asks for showing and no topmost handle is passed, so both states must stay off
    // whatever happens to the rectangle.
    SetWindowPos(w, 0, 1, 2, 3, 4, c.flags);
    EXPECT_EQ(GetWindowRect(w), c.expected);
    EXPECT_FALSE(IsTopmost(w));
    EXPECT_FALSE(IsWindowVisible(w));
  }
}

TEST_F(GeometryTest, ChildCentresInItsParentNotOnTheScreen) {
  HWND parent = CreateWindowExW(WindowKind::Dialog, WS_POPUP, 0, u"", 300, 100, 200, 100, 0, 0, nullptr);
  HWND child = CreateWindowExW(WindowKind::Static, WS_CHILD, 0, u"", 0, 0, 50, 20, parent, 1, nullptr);
  // (200 - 50) / 2 = 75 and (100 - 20) / 2 = 40; the parent's own position of (300, 100) does not
  // enter.
  CenterWindow(child);
  // Relative to the parent's client area.
  EXPECT_EQ(GetWindowRect(child), (RECT{75, 40, 125, 60}));
}

}  // namespace
