// Change notices: only what can be seen and did change is one, and none comes while painting.
#include <functional>
#include <ostream>

#include "platform/dbg/dbg.h"
#include "platform/screen/painter.h"
#include "tests/screen/screen_fixture.h"

using namespace screen_test;

namespace {

class ChangeNoticeTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    m_panel = CreateWindowExW(WindowKind::Generic, WS_CHILD | WS_VISIBLE, 0, u"", 100, 100, 300, 200, m_dialog, 50,
                              nullptr);
    m_box = Add(WindowKind::CheckBox, WS_VISIBLE | BS_AUTOCHECKBOX, u"USB开启", {10, 10, 140, 30}, 51, m_panel);
    SetChangeListener([this](HWND h) { m_notices.push_back(h); });
  }

  HWND m_panel = 0, m_box = 0;
  std::vector<HWND> m_notices;
};

struct SilentCase {
  const char* name;
  // Hidden first (that is a change of its own), then changed.
  enum Hide { kNothing, kBox, kPanel, kDialog } hide;
  std::function<void(HWND dialog, HWND panel, HWND box, HFONT font)> change;
};
void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

class SilentChangeTest : public ChangeNoticeTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentChangeTest, DamagesNothing) {
  const SilentCase& c = GetParam();
  HWND hidden[] = {0, m_box, m_panel, m_dialog};
  if (c.hide != SilentCase::kNothing) ShowWindow(hidden[c.hide], SW_HIDE);
  m_notices.clear();
  c.change(m_dialog, m_panel, m_box, m_font);
  EXPECT_TRUE(m_notices.empty()) << m_notices.size() << " notices, the first for window " << m_notices.front();
}

void Tick(HWND box) { SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentChangeTest,
    ::testing::Values(
        SilentCase{"HiddenBoxTicked", SilentCase::kBox, [](HWND, HWND, HWND box, HFONT) { Tick(box); }},
        SilentCase{"BoxUnderHiddenParentTicked", SilentCase::kPanel, [](HWND, HWND, HWND box, HFONT) { Tick(box); }},
        SilentCase{"BoxInHiddenDialogRetitledAndMoved", SilentCase::kDialog,
                   [](HWND, HWND, HWND box, HFONT) {
                     SetWindowTextW(box, u"USB关闭");
                     MoveWindow(box, 20, 20, 140, 30, TRUE);
                     EnableWindow(box, FALSE);
                     ShowWindow(box, SW_HIDE);  // its parents hidden: nothing on the screen changes
                   }},
        SilentCase{"HiddenBoxDestroyed", SilentCase::kBox, [](HWND, HWND, HWND box, HFONT) { DestroyWindow(box); }},
        SilentCase{"SameFontAgain", SilentCase::kNothing,
                   [](HWND, HWND, HWND box, HFONT font) { SendMessageW(box, WM_SETFONT, font, TRUE); }},
        SilentCase{"SameIconAgain", SilentCase::kNothing,
                   [](HWND dialog, HWND, HWND, HFONT) {
                     SendMessageW(dialog, WM_SETICON, ICON_BIG, 0);
                     SendMessageW(dialog, WM_SETICON, ICON_SMALL, 0);
                   }},
        SilentCase{"SetWindowPosToWhereItIs", SilentCase::kNothing,
                   [](HWND, HWND, HWND box, HFONT) { SetWindowPos(box, 0, 10, 10, 140, 30, 0); }},
        SilentCase{"TopmostAgainAlreadyInFront", SilentCase::kNothing,
                   [](HWND dialog, HWND, HWND, HFONT) {
                     SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
                   }},
        SilentCase{"HiddenWindowCreated", SilentCase::kNothing,
                   [](HWND dialog, HWND, HWND, HFONT) {
                     CreateWindowExW(WindowKind::CheckBox, WS_CHILD, 0, u"", 0, 0, 10, 10, dialog, 60, nullptr);
                   }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ChangeNoticeTest, RealChangesOfShownWindowsStillNotify) {
  Tick(m_box);
  HFONT other = CreateFontW(30, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, u"Tahoma");
  SendMessageW(m_box, WM_SETFONT, other, TRUE);
  SetWindowPos(m_box, 0, 12, 10, 140, 30, 0);
  ShowWindow(m_panel, SW_HIDE);  // hiding is a change
  ShowWindow(m_panel, SW_SHOW);
  EXPECT_EQ(m_notices, (std::vector<HWND>{m_box, m_box, m_box, m_panel, m_panel}));
  // Raised above another window: the stacking changed.
  HWND popup = CreateWindowExW(WindowKind::Dialog, WS_POPUP | WS_VISIBLE, 0, u"", 0, 0, 50, 50, 0, 0, nullptr);
  m_notices.clear();
  SetWindowPos(m_dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(m_notices, std::vector<HWND>{m_dialog});
  DestroyWindow(popup);
}

// The painter asks a box for its check; a procedure that ticks another box then changes a window
// in the middle of a paint.
void ChangeWhilePainted(HWND asked, HWND changed) {
  SetWindowProc(asked, [changed](HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == BM_GETCHECK) SendMessageW(changed, BM_SETCHECK, BST_CHECKED, 0);
    return DefWindowProcW(h, m, w, l);
  });
}

using ChangeNoticeDeathTest = ChangeNoticeTest;

TEST_F(ChangeNoticeDeathTest, AChangeWhilePaintingAbortsWithTheWindowAndTheMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  HWND other = Add(WindowKind::CheckBox, WS_VISIBLE | BS_AUTOCHECKBOX, u"DVD开启", {10, 300, 140, 30}, 52);
  ChangeWhilePainted(other, m_box);
  const std::string expected = "Paint: window " + std::to_string(m_box) +
                               " changed while painting \\(message 0x00F1 to window " + std::to_string(m_box) + "\\)";
  EXPECT_DEATH(Render(), expected);
}

TEST_F(ChangeNoticeTest, AChangeWhilePaintingIsReportedAndPaintedNextWhereItMayNotAbort) {
  SetPaintChangePolicy(PaintChangePolicy::kReport);
  std::vector<std::u16string> debug;
  dbg::SetSink([&](const std::u16string& s) { debug.push_back(s); });
  // Asked after the box inside the panel was painted, it ticks that box.
  HWND other = Add(WindowKind::CheckBox, WS_VISIBLE | BS_AUTOCHECKBOX, u"DVD开启", {10, 300, 140, 30}, 52);
  ChangeWhilePainted(other, m_box);
  m_notices.clear();
  Frame first = Render();
  dbg::SetSink({});
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_EQ(debug[0],
            dbg::Format(u"Paint: window %d changed while painting (message 0x00F1 to window %d)\n", m_box, m_box));
  // The notice still goes out, so the change is painted with the next frame.
  EXPECT_EQ(m_notices, std::vector<HWND>{m_box});
  SetWindowProc(other, nullptr);
  Frame next = Render();
  EXPECT_FALSE(SameRegion(first.get(), next.get(), {110, 110, 140, 30}));
}

}  // namespace
