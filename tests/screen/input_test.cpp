// Pointer input becoming clicks: SDL events queued as pointer messages, taken by the loop, the
// control clicking itself; hit testing, press and release, touch.
#include "platform/screen/pointer.h"
#include "tests/screen/screen_fixture.h"

using namespace screen_test;

namespace {

// These sizes serve both Finger(), which divides by them, and Feed(), which hands them to
// TranslateEvent to scale back. The two must agree, or a touch lands on another pixel than the
// mouse event made from the same numbers.
constexpr int kW = 800, kH = 480;

// SDL_Event is a union, so the type decides which member is filled. Motion events carry no single
// button, and the button argument is ignored for them.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

SDL_Event Finger(Uint32 type, int x, int y, SDL_FingerID id = 7) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  // The last pixel becomes exactly 1.0 (799 / 799), so the translation has to bring 1.0 back to
  // 799 and not to 800, which is off the screen. The touch pass of BottomRightPixel covers this.
  e.tfinger.x = static_cast<float>(x) / (kW - 1);  // as SDL's X11 back end normalises
  e.tfinger.y = static_cast<float>(y) / (kH - 1);
  return e;
}

class InputTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    m_box = Add(WindowKind::CheckBox, WS_VISIBLE | BS_AUTOCHECKBOX, u"开启", {10, 10, 100, 30}, 1);
    Add(WindowKind::CheckBox, WS_VISIBLE | WS_DISABLED | BS_AUTOCHECKBOX, u"禁用", {10, 50, 100, 30}, 2);
    Add(WindowKind::CheckBox, BS_AUTOCHECKBOX, u"隐藏", {10, 90, 100, 30}, 3);
    Add(WindowKind::PushButton, WS_VISIBLE, u"零", {10, 130, 0, 0}, 4);
    m_button = Add(WindowKind::PushButton, WS_VISIBLE, u"应用", {200, 10, 80, 40}, 5);
    // A hidden box over the button and a label over part of it must not take its presses.
    Add(WindowKind::CheckBox, BS_AUTOCHECKBOX, u"盖", {200, 10, 80, 40}, 6);
    Add(WindowKind::Static, WS_VISIBLE, u"标", {260, 10, 40, 40}, 7);
    Add(WindowKind::PushButton, WS_VISIBLE, u"退出", {720, 440, 80, 40}, 8);  // the screen's corner
  }
  // One SDL event, then the queue handled as the loop would.
  void Feed(const SDL_Event& e) {
    screen::TranslateEvent(m_tracker, e, kW, kH);
    MSG m;
    while (PeekMessageW(&m)) DispatchMessageW(&m);
  }
  bool Pushed(HWND h) { return (SendMessageW(h, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }

  screen::PointerTracker m_tracker;
  HWND m_box = 0, m_button = 0;
};

struct PressCase {
  const char* name;
  int downX, downY, upX, upY;
  std::vector<int> clicked;  // WM_COMMAND ids the dialog gets
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PressCase. Without it a failure prints the struct's bytes.
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }


class PressReleaseTest : public InputTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressReleaseTest, OnlyPressAndReleaseOnOneLiveControlClicks) {
  const PressCase& c = GetParam();
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch" : "mouse");
    // Both passes share one set of controls and one tracker. Without this reset, the touch pass of
    // InsideBox would find {1, 1} and a box toggled back to unticked.
    m_commands.clear();
    SendMessageW(m_box, BM_SETCHECK, BST_UNCHECKED, 0);
    Feed(touch ? Finger(SDL_FINGERDOWN, c.downX, c.downY) : Mouse(SDL_MOUSEBUTTONDOWN, c.downX, c.downY));
    Feed(touch ? Finger(SDL_FINGERUP, c.upX, c.upY) : Mouse(SDL_MOUSEBUTTONUP, c.upX, c.upY));
    EXPECT_EQ(m_commands, c.clicked);
    // A click on button 5 or 8 must leave the box as it was, so only a command from id 1 counts.
    bool boxClicked = !c.clicked.empty() && c.clicked[0] == 1;
    EXPECT_EQ(SendMessageW(m_box, BM_GETCHECK, 0, 0), boxClicked ? 1 : 0);
  }
}

// Right and bottom edges lie outside a control: the box starts at 10 and is 100 wide, so 109 is
// its last column and 110 misses. The corner button ends at 720 + 80 - 1 = 799 and 440 + 40 - 1 =
// 479.
INSTANTIATE_TEST_SUITE_P(
    Cases, PressReleaseTest,
    ::testing::Values(PressCase{"InsideBox", 20, 20, 100, 35, {1}},
                      PressCase{"ReleaseOutside", 20, 20, 150, 20, {}},
                      PressCase{"PressOutside", 150, 20, 20, 20, {}},
                      PressCase{"ReleaseOnOtherControl", 20, 20, 210, 20, {}},
                      PressCase{"Disabled", 20, 60, 20, 60, {}},
                      PressCase{"Hidden", 20, 100, 20, 100, {}},
                      PressCase{"ZeroSize", 10, 130, 10, 130, {}},
                      PressCase{"EdgeIsExclusive", 110, 20, 110, 20, {}},
                      PressCase{"ButtonUnderHiddenBox", 210, 20, 215, 25, {5}},
                      PressCase{"ButtonUnderLabel", 270, 20, 270, 20, {5}},
                      PressCase{"BottomRightPixel", 799, 479, 799, 479, {8}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(InputTest, PressedLookFollowsThePointerWhileHeld) {
  std::vector<HWND> changed;
  SetChangeListener([&](HWND h) { changed.push_back(h); });
  Feed(Mouse(SDL_MOUSEBUTTONDOWN, 210, 20));
  EXPECT_TRUE(Pushed(m_button));
  EXPECT_EQ(GetCapture(), m_button);
  changed.clear();
  Feed(Mouse(SDL_MOUSEMOTION, 215, 25));
  EXPECT_TRUE(changed.empty());  // still over it: nothing to repaint
  Feed(Mouse(SDL_MOUSEMOTION, 400, 300));
  EXPECT_FALSE(Pushed(m_button));
  EXPECT_EQ(changed, std::vector<HWND>{m_button});
  Feed(Mouse(SDL_MOUSEMOTION, 220, 30));
  EXPECT_TRUE(Pushed(m_button));
  // Drawn pushed in while its click runs, plain once it is done.
  bool pushedDuringClick = false;
  SetWindowProc(m_dialog, [&](HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND) {
      m_commands.push_back(LOWORD(w));
      pushedDuringClick = Pushed(m_button);
    }
    return DefWindowProcW(h, m, w, l);
  });
  Feed(Mouse(SDL_MOUSEBUTTONUP, 220, 30));
  EXPECT_TRUE(pushedDuringClick);
  EXPECT_FALSE(Pushed(m_button));
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(m_commands, std::vector<int>{5});
  // The painter reads the same state.
  SendMessageW(m_button, BM_SETSTATE, TRUE, 0);
  Frame pushed = Render();
  SendMessageW(m_button, BM_SETSTATE, FALSE, 0);
  Frame plain = Render();
  EXPECT_FALSE(SameRegion(pushed.get(), plain.get(), {200, 10, 80, 40}));
}

TEST_F(InputTest, TouchWithSynthesisedMouseEventsClicksOnce) {
  // SDL reports a touch both as finger events and as mouse events from SDL_TOUCH_MOUSEID.
  Feed(Finger(SDL_FINGERDOWN, 20, 20));
  // Were these copies taken as a second click, the box would toggle twice and end unticked, with
  // two commands recorded.
  Feed(Mouse(SDL_MOUSEBUTTONDOWN, 20, 20, SDL_TOUCH_MOUSEID));
  Feed(Finger(SDL_FINGERUP, 20, 20));
  Feed(Mouse(SDL_MOUSEBUTTONUP, 20, 20, SDL_TOUCH_MOUSEID));
  EXPECT_EQ(m_commands, std::vector<int>{1});
  EXPECT_EQ(SendMessageW(m_box, BM_GETCHECK, 0, 0), 1);
}

TEST_F(InputTest, OtherPointersAndButtonsDoNotInterfere) {
  Feed(Mouse(SDL_MOUSEBUTTONDOWN, 20, 20, 0, SDL_BUTTON_RIGHT));
  Feed(Mouse(SDL_MOUSEBUTTONUP, 20, 20, 0, SDL_BUTTON_RIGHT));
  EXPECT_TRUE(m_commands.empty());

  // A second finger while the first is held neither presses nor releases anything.
  Feed(Finger(SDL_FINGERDOWN, 20, 20, 1));
  Feed(Finger(SDL_FINGERDOWN, 210, 20, 2));
  Feed(Finger(SDL_FINGERUP, 210, 20, 2));
  EXPECT_TRUE(Pushed(m_box));
  EXPECT_FALSE(Pushed(m_button));
  Feed(Finger(SDL_FINGERUP, 20, 20, 1));
  EXPECT_EQ(m_commands, std::vector<int>{1});
}

TEST_F(InputTest, LostReleaseDoesNotWedgeThePointer) {
  Feed(Mouse(SDL_MOUSEBUTTONDOWN, 20, 20));
  Feed(Mouse(SDL_MOUSEBUTTONDOWN, 210, 20));  // the release of the first press never came
  Feed(Mouse(SDL_MOUSEBUTTONUP, 210, 20));
  EXPECT_EQ(m_commands, std::vector<int>{5});
  EXPECT_FALSE(Pushed(m_box));  // the first press let go without a click
}

TEST_F(InputTest, ControlChangedWhileHeldIsNotClicked) {
  // The unary plus turns each lambda into a plain function pointer. Lambdas have distinct types,
  // and the braced list needs one common type.
  for (auto change : {+[](HWND h) { ShowWindow(h, SW_HIDE); }, +[](HWND h) { EnableWindow(h, FALSE); },
                      +[](HWND h) { DestroyWindow(h); }}) {
    HWND b = Add(WindowKind::PushButton, WS_VISIBLE, u"临时", {400, 400, 80, 40}, 9);
    m_commands.clear();
    Feed(Mouse(SDL_MOUSEBUTTONDOWN, 410, 410));
    change(b);
    // The pointer has not moved since the press, so the control's state has to be looked at again
    // on release.
    Feed(Mouse(SDL_MOUSEBUTTONUP, 410, 410));
    EXPECT_TRUE(m_commands.empty());
    // Hiding and disabling leave the window alive; it is removed before the next round puts
    // another with the same id in the same place.
    if (IsWindow(b)) DestroyWindow(b);
  }
}

TEST_F(InputTest, OnlyTheTopWindowUnderThePointerTakesPresses) {
  HWND top = CreateWindowExW(WindowKind::Dialog, WS_POPUP | WS_VISIBLE, 0, u"", 0, 0, 150, 150, 0, 0, nullptr);
  EXPECT_EQ(WindowFromPoint(20, 20), top);     // covered box: the cover takes it
  EXPECT_EQ(WindowFromPoint(210, 20), m_button);  // outside the cover
  EnableWindow(top, FALSE);
  EXPECT_EQ(WindowFromPoint(20, 20), 0u);  // a disabled window still covers, and takes nothing
  Feed(Mouse(SDL_MOUSEBUTTONDOWN, 20, 20));
  Feed(Mouse(SDL_MOUSEBUTTONUP, 20, 20));
  EXPECT_TRUE(m_commands.empty());
  EXPECT_FALSE(Pushed(m_box));
  ShowWindow(top, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(20, 20), m_box);

  // Nested: a control inside a child panel, in the panel's coordinates.
  HWND panel = CreateWindowExW(WindowKind::Generic, WS_CHILD | WS_VISIBLE, 0, u"", 300, 200, 200, 100, m_dialog, 60,
                               nullptr);
  HWND inner = Add(WindowKind::CheckBox, WS_VISIBLE | BS_AUTOCHECKBOX, u"内", {10, 10, 80, 30}, 61, panel);
  EXPECT_EQ(WindowFromPoint(315, 215), inner);
  EXPECT_EQ(WindowFromPoint(15, 15), m_box);
}

}  // namespace
