// Repainting only what changed: after any run of changes, the frame painted area by area is the
// frame a full render gives, and a click's repaint is as small on a large screen as on a small one.
#include <random>
#include <sstream>

#include "platform/screen/damage.h"
#include "platform/screen/painter.h"
#include "tests/screen/screen_fixture.h"

using namespace screen_test;

namespace {

class DamageTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SetChangeListener([this](HWND h) { m_damage.WindowChanged(h); });
  }

  // Paints what changed into the kept frame, as the display does; the pixels painted.
  long PaintChanges() {
    if (!m_frame) m_frame = Render();
    long pixels = 0;
    for (const SDL_Rect& r : m_damage.Take(m_frame->w, m_frame->h)) {
      screen::Painter(screen::Fonts()).Paint(m_frame.get(), r);
      pixels += static_cast<long>(r.w) * r.h;
    }
    return pixels;
  }

  int DifferencesFromFullRender() {
    Frame full = Render();
    int diff = 0;
    for (int y = 0; y < full->h; ++y)
      for (int x = 0; x < full->w; ++x) diff += Pixel(full.get(), x, y) != Pixel(m_frame.get(), x, y) ? 1 : 0;
    return diff;
  }

  screen::Damage m_damage;
  Frame m_frame;
  HWND m_pressed = 0;
};

TEST_F(DamageTest, RandomChangesPaintedAreaByAreaEqualAFullRender) {
  std::vector<HWND> controls{m_dialog};  // moved or hidden, it shows the desktop
  for (int i = 0; i < 6; ++i)
    controls.push_back(Add(WindowKind::CheckBox, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, u"USB开启",
                           {15 + (i % 3) * 150, 16 + (i / 3) * 46, 140, 30}, 200 + i));
  controls.push_back(Add(WindowKind::Static, WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, u"设置成功,重启后生效",
                         {540, 395, 260, 20}, 210));
  controls.push_back(Add(WindowKind::PushButton, WS_VISIBLE | WS_TABSTOP, u"应用", {630, 430, 80, 40}, 211));
  controls.push_back(Add(WindowKind::Edit, WS_VISIBLE, u"1234", {300, 200, 120, 30}, 212));
  // A panel whose children move with it, and a window of its own above the dialog.
  HWND panel = CreateWindowExW(WindowKind::Generic, WS_CHILD | WS_VISIBLE, 0, u"", 100, 250, 300, 120, m_dialog, 220,
                               nullptr);
  controls.push_back(panel);
  controls.push_back(Add(WindowKind::CheckBox, WS_VISIBLE | BS_AUTOCHECKBOX, u"胎压开启", {10, 10, 140, 30}, 221, panel));
  controls.push_back(Add(WindowKind::PushButton, WS_VISIBLE, u"退出", {160, 60, 80, 40}, 222, panel));
  HWND popup = CreateWindowExW(WindowKind::Dialog, WS_POPUP | WS_VISIBLE, 0, u"Keypad", 450, 100, 300, 200, 0, 0,
                               nullptr);
  controls.push_back(popup);
  controls.push_back(Add(WindowKind::PushButton, WS_VISIBLE, u"7", {20, 20, 60, 40}, 230, popup));
  const char16_t* texts[] = {u"", u"设置", u"正在设置...", u"收音高频头类型选择", u"OK"};

  std::mt19937 random(20261222);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  PaintChanges();
  std::ostringstream log;
  for (int step = 0; step < 400; ++step) {
    HWND c = controls[static_cast<size_t>(pick(static_cast<int>(controls.size())))];
    RECT r = GetWindowRect(c);
    switch (pick(8)) {
      case 0: ClickControl(c); log << "click "; break;
      case 1: SetWindowTextW(c, texts[pick(5)]); log << "text "; break;
      case 2: MoveWindow(c, r.left + pick(81) - 40, r.top + pick(61) - 30, r.Width(), r.Height(), TRUE); log << "move "; break;
      case 3: ShowWindow(c, IsWindowVisible(c) ? SW_HIDE : SW_SHOW); log << "show "; break;
      case 4: EnableWindow(c, !IsWindowEnabled(c)); log << "enable "; break;
      case 5:
        SetFocus(c);
        SendMessageW(c, WM_CHANGEUISTATE, MAKEWPARAM(pick(2) ? UIS_CLEAR : UIS_SET, UISF_HIDEFOCUS), 0);
        log << "focus ";
        break;
      case 6: SetWindowPos(pick(2) ? m_dialog : popup, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); log << "raise "; break;
      default:
        SendMessageW(m_pressed, BM_SETSTATE, FALSE, 0);
        m_pressed = pick(2) ? c : 0;
        SendMessageW(m_pressed, BM_SETSTATE, TRUE, 0);
        log << "press ";
        break;
    }
    // Sometimes several changes come before one paint.
    if (pick(3) == 0) continue;
    PaintChanges();
    ASSERT_EQ(DifferencesFromFullRender(), 0) << "after step " << step << ": " << log.str();
  }
}

// A tick: the box's rectangle, whatever the size of the screen.
class DamageSizeTest : public DamageTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(DamageSizeTest, AClickRepaintsOnlyTheControl) {
  auto [width, height] = GetParam();
  SetScreenSize(width, height);
  MoveWindow(m_dialog, 0, 0, width, height, TRUE);
  HWND box = Add(WindowKind::CheckBox, WS_VISIBLE | BS_AUTOCHECKBOX, u"USB开启", {15, 16, 140, 30});
  Add(WindowKind::Static, WS_VISIBLE, u"设置成功", {15, 60, 300, 30}, 101);
  PaintChanges();
  ClickControl(box);
  EXPECT_EQ(PaintChanges(), 140 * 30);
  EXPECT_EQ(DifferencesFromFullRender(), 0);
  // Moved: where it was and where it is.
  MoveWindow(box, 15, 200, 140, 30, TRUE);
  EXPECT_EQ(PaintChanges(), 2 * 140 * 30);
  EXPECT_EQ(DifferencesFromFullRender(), 0);
  // Nothing changed: nothing painted.
  EXPECT_EQ(PaintChanges(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, DamageSizeTest, ::testing::Values(std::pair{800, 480}, std::pair{1920, 1080}),
                         [](const auto& p) { return std::to_string(p.param.first) + "x" + std::to_string(p.param.second); });

TEST_F(DamageTest, AGoneWindowRepaintsEverything) {
  HWND popup = CreateWindowExW(WindowKind::Dialog, WS_POPUP | WS_VISIBLE, 0, u"", 100, 100, 200, 100, 0, 0, nullptr);
  PaintChanges();
  DestroyWindow(popup);
  EXPECT_EQ(PaintChanges(), 800 * 480);
  EXPECT_EQ(DifferencesFromFullRender(), 0);
}

// The pushed-in look goes with the push: the control let go is painted plain again.
TEST_F(DamageTest, AControlLetGoIsRepaintedUnpressed) {
  HWND button = Add(WindowKind::PushButton, WS_VISIBLE | WS_TABSTOP, u"应用", {630, 430, 80, 40}, 211);
  PaintChanges();
  SendMessageW(button, BM_SETSTATE, TRUE, 0);
  PaintChanges();
  EXPECT_EQ(DifferencesFromFullRender(), 0);
  SendMessageW(button, BM_SETSTATE, FALSE, 0);
  PaintChanges();
  EXPECT_EQ(DifferencesFromFullRender(), 0);
}

// Raising a window raises the dialog it owns, which may stand outside it, above a third window.
TEST_F(DamageTest, ARaisedOwnerRepaintsTheDialogItOwns) {
  static const DialogTemplate kOwned{930, WS_POPUP | WS_VISIBLE, 0, u"System", 8, 0, 0, 40, 20, {}};
  RegisterDialogTemplate(&kOwned);
  HWND owner = CreateWindowExW(WindowKind::Dialog, WS_POPUP | WS_VISIBLE, 0, u"", 20, 20, 100, 100, 0, 0, nullptr);
  DialogBoxParamW(930, owner, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_INITDIALOG) PostMessageW(h, WM_APP, 0, 0);
    if (m == WM_APP) {
      MoveWindow(h, 300, 200, 200, 100, TRUE);
      Add(WindowKind::Static, WS_VISIBLE, u"设置成功", {10, 10, 150, 30}, 301, h);
      CreateWindowExW(WindowKind::Generic, WS_POPUP | WS_VISIBLE, 0, u"", 250, 150, 300, 200, 0, 0, nullptr);
      PaintChanges();
      SetWindowPos(owner, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      PaintChanges();
      EXPECT_EQ(DifferencesFromFullRender(), 0);
      EndDialog(h, IDOK);
    }
    return DefWindowProcW(h, m, w, l);
  });
}

TEST(DamageAreas, OverlappingAreasMergeAndManyBecomeOne) {
  ResetWindowSystem();
  HWND top = CreateWindowExW(WindowKind::Dialog, WS_POPUP | WS_VISIBLE, 0, u"", 0, 0, 800, 480, 0, 0, nullptr);
  screen::Damage damage;
  EXPECT_EQ(damage.Take(800, 480).size(), 1u) << "the first paint is the whole screen";
  std::vector<HWND> boxes;
  for (int i = 0; i < 40; ++i)
    boxes.push_back(CreateWindowExW(WindowKind::CheckBox, WS_CHILD | WS_VISIBLE, 0, u"", 10 + i * 19, 10, 20, 20, top,
                                    i, nullptr));
  damage.WindowChanged(boxes[0]);
  damage.WindowChanged(boxes[1]);  // overlaps the first by a pixel
  damage.WindowChanged(boxes[5]);
  std::vector<SDL_Rect> areas = damage.Take(800, 480);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0].w, 39);
  EXPECT_TRUE(damage.Take(800, 480).empty());
  // The third overlaps both others, which stand apart: merged with one, it overlaps the other too.
  damage.WindowChanged(boxes[0]);
  damage.WindowChanged(boxes[2]);
  damage.WindowChanged(boxes[1]);
  areas = damage.Take(800, 480);
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0].w, 2 * 19 + 20);
  for (size_t i = 0; i < boxes.size(); i += 2) damage.WindowChanged(boxes[i]);
  areas = damage.Take(800, 480);
  ASSERT_EQ(areas.size(), 1u) << "more areas than are worth a walk each";
  EXPECT_EQ(areas[0].x, 10);
  EXPECT_EQ(areas[0].w, 38 * 19 + 20);
  // Off the screen: clipped away.
  MoveWindow(boxes[0], 900, 10, 20, 20, TRUE);
  damage.WindowChanged(boxes[0]);
  areas = damage.Take(800, 480);
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0].x, 10);
  // Across the edge: the part on the screen, ending at the edge.
  for (SDL_Point at : {SDL_Point{790, 10}, SDL_Point{10, 470}}) {
    SCOPED_TRACE(testing::Message() << "at " << at.x << "," << at.y);
    MoveWindow(boxes[3], at.x, at.y, 20, 20, TRUE);
    damage.WindowChanged(boxes[3]);  // where it was and is; then only where it is
    damage.Take(800, 480);
    damage.WindowChanged(boxes[3]);
    areas = damage.Take(800, 480);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].x, at.x);
    EXPECT_EQ(areas[0].y, at.y);
    EXPECT_EQ(areas[0].x + areas[0].w, at.x == 790 ? 800 : 30);
    EXPECT_EQ(areas[0].y + areas[0].h, at.y == 470 ? 480 : 30);
  }
  ResetWindowSystem();
}

}  // namespace
