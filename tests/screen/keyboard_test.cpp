// SDL keys becoming the platform's key messages, and the focus mark the painter draws.
#include "platform/screen/keyboard.h"
#include "platform/screen/painter.h"
#include "tests/screen/screen_fixture.h"

using namespace screen_test;

namespace {

SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

TEST(KeyTranslation, SdlKeysMapToVirtualKeys) {
  const struct {
    SDL_Keycode sdl;
    BYTE vk;
  } rows[] = {{SDLK_TAB, VK_TAB},       {SDLK_RETURN, VK_RETURN},     {SDLK_KP_ENTER, VK_RETURN},
              {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE},       {SDLK_BACKSPACE, VK_BACK},
              {SDLK_LSHIFT, VK_SHIFT},  {SDLK_RSHIFT, VK_SHIFT},      {SDLK_a, 'A'},
              {SDLK_z, 'Z'},            {SDLK_0, '0'},                {SDLK_9, '9'},
              {SDLK_KP_0, VK_NUMPAD0},  {SDLK_KP_1, VK_NUMPAD0 + 1},  {SDLK_KP_9, VK_NUMPAD0 + 9},
              {SDLK_F1, 0},             {SDLK_LEFT, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(SDL_GetKeyName(r.sdl));
    EXPECT_EQ(screen::VirtualKeyOf(r.sdl), r.vk);
  }
}

class KeyboardScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    m_box = Add(WindowKind::CheckBox, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, u"USB开启", {10, 10, 150, 30}, 1);
    m_button = Add(WindowKind::PushButton, WS_VISIBLE | WS_TABSTOP, u"应用", {200, 10, 80, 40}, 2);
    m_last = Add(WindowKind::CheckBox, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, u"SD开启", {10, 50, 150, 30}, 3);
    SetFocus(m_box);
  }
  // The queued key messages, through the dialog manager as the modal loop hands them over.
  void Pump() {
    MSG m;
    while (PeekMessageW(&m))
      if (!IsDialogMessageW(m_dialog, &m)) DispatchMessageW(&m);
  }
  HWND m_box = 0, m_button = 0, m_last = 0;
};

TEST_F(KeyboardScreenTest, KeyEventsReachTheFocusAndOthersPassToThePointer) {
  EXPECT_FALSE(screen::TranslateKeyEvent(Key(SDL_MOUSEBUTTONDOWN, 0)));
  EXPECT_TRUE(screen::TranslateKeyEvent(Key(SDL_KEYDOWN, SDLK_F1)));  // a key, of no use: nothing queued
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m));
  screen::TranslateKeyEvent(Key(SDL_KEYDOWN, SDLK_SPACE));
  screen::TranslateKeyEvent(Key(SDL_KEYUP, SDLK_SPACE));
  Pump();
  EXPECT_EQ(m_commands, std::vector<int>{1});
  EXPECT_EQ(SendMessageW(m_box, BM_GETCHECK, 0, 0), 1);
}

TEST_F(KeyboardScreenTest, ShiftFollowsTheEventsModifiers) {
  // Tab with Shift held, though no Shift press was seen (it went to another window).
  screen::TranslateKeyEvent(Key(SDL_KEYDOWN, SDLK_TAB, KMOD_LSHIFT));
  screen::TranslateKeyEvent(Key(SDL_KEYUP, SDLK_TAB, KMOD_LSHIFT));
  Pump();
  EXPECT_EQ(GetFocus(), m_last) << "backwards from the first wraps to the last";
  // Shift let go elsewhere: the next key without it moves forwards again.
  screen::TranslateKeyEvent(Key(SDL_KEYDOWN, SDLK_TAB));
  Pump();
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetFocus(), m_box);
}

bool IsInk(Uint32 rgb) { return Luma(rgb) < 64; }

TEST_F(KeyboardScreenTest, FocusMarkShowsOnTheFocusedControlOnlyWithCuesShown) {
  SendMessageW(m_dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  Frame hidden = Render();
  SendMessageW(m_dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  Frame onBox = Render();
  SetFocus(m_button);
  Frame onButton = Render();

  // The box's mark sits round its label, left of the label text and clear of the box.
  Region boxLabel{10 + screen::kCheckBoxSize, 10, 150 - screen::kCheckBoxSize, 30};
  EXPECT_FALSE(SameRegion(hidden.get(), onBox.get(), boxLabel));
  EXPECT_TRUE(SameRegion(hidden.get(), onBox.get(), {10, 10, screen::kCheckBoxSize, 30}));
  EXPECT_TRUE(SameRegion(hidden.get(), onBox.get(), {200, 10, 80, 40}));
  // The button's: a dotted line three pixels in, every other pixel.
  EXPECT_TRUE(SameRegion(hidden.get(), onButton.get(), boxLabel));
  Region top{203, 13, 74, 1};
  EXPECT_EQ(CountIf(hidden.get(), top, IsInk), 0);
  EXPECT_EQ(CountIf(onButton.get(), top, IsInk), 37 + 1) << "every other pixel of 74, and the right side's first";
  EXPECT_EQ(CountIf(onButton.get(), {203, 15, 74, 1}, IsInk), 2) << "below the top line only the sides";
}

TEST_F(KeyboardScreenTest, OnlyTheWindowInFrontShowsItsFocus) {
  Frame before = Render();
  HWND front = CreateWindowExW(WindowKind::Dialog, WS_POPUP | WS_VISIBLE, 0, u"", 400, 300, 100, 100, 0, 0,
                               nullptr);
  ASSERT_EQ(GetActiveWindow(), front);
  Frame covered = Render();
  // The box behind keeps the focus for later, but draws no mark while another window is in front.
  EXPECT_FALSE(SameRegion(before.get(), covered.get(), {10 + screen::kCheckBoxSize, 10, 150 - screen::kCheckBoxSize, 30}));
  DestroyWindow(front);
  Frame again = Render();
  EXPECT_TRUE(SameRegion(before.get(), again.get(), {0, 0, 300, 60}));
}

}  // namespace
