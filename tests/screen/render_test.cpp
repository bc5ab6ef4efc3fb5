// What the screen paints: glyphs, check states, hidden and clipped controls, alignment, PNGs.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/screen/painter.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/png_image.h"

using namespace screen_test;

namespace {

// Puts a few controls on the fixture's dialog, renders a frame in memory and judges the result by
// its pixels. Many tests render twice with one change between, then compare or count pixels inside
// a region, so a difference can be put down to that change. The font tests question the font cache
// directly, and the PNG tests read the written file back. Comparisons with the dialog's face
// colour tell painted pixels from untouched background.
constexpr Uint32 kFace = screen::colour::kFace;

// The limit of 64 keeps mid greys out: disabled text, expected at 0x70 or lighter, never counts as
// dark.
bool IsDark(Uint32 px) { return Luma(px) < 64; }
// An exact comparison, so even a faint smoothed edge counts as painted.
bool NotFace(Uint32 px) { return px != kFace; }

class RenderTest : public ScreenTest {};

constexpr int kTemplateBoxId = 300;

TEST_F(RenderTest, TahomaResolvesToTheChineseFace) {
  const screen::FontFace& face = screen::Fonts().Resolve(u"Tahoma");
  EXPECT_TRUE(face.coversChinese) << face.file;
  EXPECT_NE(face.file.find("wqy-microhei"), std::string::npos) << face.file;
  // Both family names must end at one file, so dialogs asking for either look alike.
  EXPECT_EQ(screen::Fonts().Resolve(u"System").file, face.file);
  TTF_Font* font = screen::Fonts().ForWindowFont(m_font);
  ASSERT_NE(font, nullptr);
  // The range covers the literal's terminating zero too, which is why c == 0 passes.
  for (char32_t c : U"中文测试应用退出设置成功") EXPECT_TRUE(c == 0 || TTF_GlyphIsProvided32(font, c)) << int(c);
}

// Fonts kept where the built-in folders do not look: the system's configuration finds them.
TEST_F(RenderTest, AFaceOutsideTheBuiltInFoldersIsStillFound) {
  // The only folder named here does not exist, so no font can come from it. The match rule swaps
  // the family Tahoma for WenQuanYi Micro Hei, with strong binding so that the new name outranks
  // other preferences.
  const char* nowhere = R"(<?xml version="1.0"?><fontconfig><dir>/nonexistent-fonts</dir>
    <cachedir>/nonexistent-fonts/cache</cachedir>
    <match target="pattern"><test name="family" qual="any"><string>Tahoma</string></test>
      <edit name="family" mode="assign" binding="strong"><string>WenQuanYi Micro Hei</string></edit></match>
    </fontconfig>)";
  screen::FontCache fonts(nowhere);
  const screen::FontFace& face = fonts.Resolve(u"Tahoma");
  EXPECT_TRUE(face.coversChinese) << face.file;
  // The shared cache serves as the reference: both routes must arrive at the same file.
  EXPECT_EQ(face.file, screen::Fonts().Resolve(u"Tahoma").file);
}

TEST_F(RenderTest, FontHeightsFollowTheWindowFont) {
  // CreateFont height 20 is a cell height; template fonts are points at 96 dpi (em heights).
  TTF_Font* dialogFont = screen::Fonts().ForWindowFont(m_font);
  ASSERT_NE(dialogFont, nullptr);
  EXPECT_NEAR(TTF_FontHeight(dialogFont), 20, 1);
  std::u16string family;
  // Handle 0 means no font was set, which gives the System family at size 11.
  EXPECT_EQ(screen::SizeOfFont(0, &family), (screen::FontSize{11, false}));
  EXPECT_EQ(family, u"System");
  LOGFONTW lf;
  // By the Windows convention a negative height asks for an em height, so -16 becomes 16 with the
  // flag false.
  HFONT negative = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
  EXPECT_EQ(screen::SizeOfFont(negative, &family), (screen::FontSize{16, false}));
}

TEST_F(RenderTest, ChineseLabelDrawsRealGlyphs) {
  const Region r{20, 20, 200, 30};
  HWND label = Add(WindowKind::Static, WS_VISIBLE | SS_CENTERIMAGE, u"中文测试", r);
  Frame chinese = Render();
  EXPECT_GT(CountIf(chinese.get(), r, IsDark), 60);

  // Missing glyphs all draw the same box, so reordering would change nothing.
  SetWindowTextW(label, u"测试中文");
  Frame reordered = Render();
  EXPECT_FALSE(SameRegion(chinese.get(), reordered.get(), r));

  SetWindowTextW(label, u"\u0378\u0378\u0378\u0378");  // unassigned: the font's .notdef box
  Frame boxes = Render();
  // If the first frame had shown missing-glyph boxes, four more of them would look the same.
  EXPECT_FALSE(SameRegion(chinese.get(), boxes.get(), r));
}

// read() calls this process has made so far.
long ReadCalls() {
  // The file holds pairs such as "syscr: 512". Extraction splits at white space, so the key keeps
  // its colon and the number follows as the value. A file that cannot be opened ends the loop at
  // once and gives -1.
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = -1;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return -1;
}

TEST_F(RenderTest, RepaintsReadNothingFromTheFontFile) {
  HWND label = Add(WindowKind::Static, WS_VISIBLE | SS_CENTERIMAGE, u"中文测试", {20, 20, 300, 30});
  HWND box = Add(WindowKind::CheckBox, WS_VISIBLE | BS_AUTOCHECKBOX, u"USB开启", {20, 60, 200, 30}, 101);
  // The first frame may open and load the font; counting starts only after it.
  Frame first = Render();
  long before = ReadCalls();
  ASSERT_GE(before, 0) << "no /proc/self/io";
  // Two counts in a row show what one count costs. If they give 500 and 502, ownReads is 2 and
  // before becomes 502, so a repaint without reads must end at 504.
  const long ownReads = ReadCalls() - before;  // reading the count is a read too
  before += ownReads;
  // Glyphs never drawn before, and a size never opened before, of the same face.
  SetWindowTextW(label, u"收音高频头类型选择");
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  HFONT larger = CreateFontW(31, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
  HWND big = Add(WindowKind::Static, WS_VISIBLE, u"方向盘学习", {20, 100, 400, 40}, 102);
  SendMessageW(big, WM_SETFONT, larger, TRUE);
  Frame second = Render();
  // Equality, not an upper limit: a single extra read during the repaint fails the test.
  EXPECT_EQ(ReadCalls() - before, ownReads);
  EXPECT_GT(CountIf(second.get(), {20, 100, 400, 40}, IsDark), 50) << "the new size drew nothing";
}

TEST_F(RenderTest, HiddenAndZeroSizeControlsLeaveTheFaceUntouched) {
  const Region area{100, 200, 300, 60};
  Add(WindowKind::Static, 0, u"隐藏的标签", {100, 200, 300, 30});            // not visible
  Add(WindowKind::CheckBox, WS_VISIBLE | BS_AUTOCHECKBOX, u"零尺寸", {100, 230, 0, 0});
  // Zero width alone makes a control empty, even with a height of 30.
  Add(WindowKind::PushButton, WS_VISIBLE, u"零宽", {100, 230, 0, 30});
  HWND shownLater = Add(WindowKind::Static, 0, u"显示", {100, 200, 300, 30});
  Frame f = Render();
  EXPECT_EQ(CountIf(f.get(), area, NotFace), 0);

  // The same spot gains dark pixels once the label is shown, which proves that the earlier blank
  // came from hiding and not from a label that could never draw.
  ShowWindow(shownLater, SW_SHOWNORMAL);
  Frame shown = Render();
  EXPECT_GT(CountIf(shown.get(), area, IsDark), 0);
}

TEST_F(RenderTest, ChildrenOfAHiddenParentAreNotDrawn) {
  // The panel lacks WS_VISIBLE while its child has it, so only the parent's state can keep the
  // child off the frame.
  HWND panel = CreateWindowExW(WindowKind::Generic, WS_CHILD, 0, u"", 300, 300, 200, 100, m_dialog, 50, nullptr);
  Add(WindowKind::Static, WS_VISIBLE, u"里面", {10, 10, 100, 30}, 51, panel);
  Frame f = Render();
  EXPECT_EQ(CountIf(f.get(), {300, 300, 200, 100}, NotFace), 0);
}

TEST_F(RenderTest, ControlsAreClippedToTheirRectangles) {
  // Eleven characters at a cell height of 20 need far more than 40 pixels, so the text would spill
  // over without clipping.
  const Region r{40, 100, 40, 24};
  Add(WindowKind::Static, WS_VISIBLE | SS_CENTERIMAGE, u"很长很长很长的一行文字", r);
  Frame f = Render();
  EXPECT_GT(CountIf(f.get(), r, IsDark), 0);
  // Looks at x from 80 to 379 and y from 90 to 133, so a spill above or below the right-hand side
  // is caught as well.
  EXPECT_EQ(CountIf(f.get(), {r.x + r.w, r.y - 10, 300, r.h + 20}, NotFace), 0);
  EXPECT_EQ(CountIf(f.get(), {0, r.y - 10, r.x, r.h + 20}, NotFace), 0);
}

TEST_F(RenderTest, TickedBoxDiffersOnlyInTheBox) {
  const Region r{20, 60, 200, 30};
  HWND box = Add(WindowKind::CheckBox, WS_VISIBLE | BS_AUTOCHECKBOX, u"USB开启", r);
  Frame off = Render();
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  Frame on = Render();

  // The box is centred vertically in the control. Two pixels are left off each side so that its
  // border does not count as a tick.
  const Region inner{r.x + 2, r.y + (r.h - screen::kCheckBoxSize) / 2 + 2, screen::kCheckBoxSize - 4,
                     screen::kCheckBoxSize - 4};
  // An unticked box must be pure white inside, down to the last pixel.
  EXPECT_EQ(CountIf(off.get(), inner, [](Uint32 p) { return p == 0xFFFFFFu; }), inner.w * inner.h);
  EXPECT_GT(CountIf(on.get(), inner, IsDark), 10);
  const Region label{r.x + screen::kCheckBoxSize + 1, r.y, r.w - screen::kCheckBoxSize - 1, r.h};
  EXPECT_TRUE(SameRegion(off.get(), on.get(), label));
  EXPECT_GT(CountIf(on.get(), label, IsDark), 20);
}

TEST_F(RenderTest, DisabledTextIsGrey) {
  const Region a{20, 300, 200, 30}, b{20, 340, 200, 30};
  Add(WindowKind::Static, WS_VISIBLE | SS_CENTERIMAGE, u"应用设置", a);
  HWND off = Add(WindowKind::Static, WS_VISIBLE | SS_CENTERIMAGE, u"应用设置", b, 101);
  EnableWindow(off, FALSE);
  Frame f = Render();
  EXPECT_LT(Darkest(f.get(), a), 40);
  // Shows that the disabled label was drawn at all before its darkness is judged.
  EXPECT_GT(CountIf(f.get(), b, NotFace), 30);
  EXPECT_GE(Darkest(f.get(), b), 0x70);  // no black text left
  EXPECT_LE(Darkest(f.get(), b), 0x90);
}

TEST_F(RenderTest, PressedButtonLooksPushedIn) {
  const Region r{300, 400, 80, 40};
  HWND button = Add(WindowKind::PushButton, WS_VISIBLE | BS_PUSHBUTTON, u"应用", r);
  Frame up = Render();
  // BM_SETSTATE changes only the pushed look, so no mouse input is needed and no command is sent.
  SendMessageW(button, BM_SETSTATE, TRUE, 0);
  Frame down = Render();
  EXPECT_EQ(Pixel(up.get(), r.x, r.y), 0xFFFFFFu);  // raised: light top-left edge
  EXPECT_EQ(Pixel(down.get(), r.x, r.y), 0x000000u);
  // Three pixels are left off each side because the dark edges would otherwise stretch the ink box
  // beyond the label.
  Region upInk = InkBox(up.get(), {r.x + 3, r.y + 3, r.w - 6, r.h - 6});
  Region downInk = InkBox(down.get(), {r.x + 3, r.y + 3, r.w - 6, r.h - 6});
  EXPECT_EQ(downInk.x, upInk.x + 1);  // the label moves with the face
  EXPECT_EQ(downInk.y, upInk.y + 1);
}

// One control kind and style, with the centring expected of it in each direction. The name becomes
// the test's suffix, so it must be unique and made of letters and digits.
struct AlignCase {
  const char* name;
  WindowKind kind;
  DWORD style;
  bool hCentred, vCentred;
};
// GoogleTest finds this by argument lookup and prints the name instead of the struct's raw bytes.
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }


class AlignmentTest : public ScreenTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(AlignmentTest, TextSitsWhereTheStyleSays) {
  const AlignCase& c = GetParam();
  const Region r{100, 100, 300, 60};
  Add(c.kind, WS_VISIBLE | c.style, u"设置", r);
  Frame f = Render();
  Region ink = InkBox(f.get(), {r.x + 3, r.y + 3, r.w - 6, r.h - 6});
  ASSERT_GT(ink.w, 0);
  // The ink's far edge is exclusive, so the margins compare directly: ink at x 230 and 40 wide
  // leaves 130 on the left and 400 - 270 = 130 on the right.
  int left = ink.x - r.x, right = r.x + r.w - (ink.x + ink.w);
  int top = ink.y - r.y, bottom = r.y + r.h - (ink.y + ink.h);
  if (c.hCentred)
    EXPECT_NEAR(left, right, 3);
  else
    EXPECT_LE(left, 6);
  // Glyphs do not fill their cell evenly, hence the tolerance. Text at the top must leave over 20
  // pixels more below it than above.
  if (c.vCentred)
    EXPECT_NEAR(top, bottom, 4);
  else
    EXPECT_LT(top, bottom - 20);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, AlignmentTest,
    ::testing::Values(AlignCase{"StaticLeft", WindowKind::Static, SS_LEFT, false, false},
                      AlignCase{"StaticCentre", WindowKind::Static, SS_CENTER, true, false},
                      AlignCase{"StaticCentreImage", WindowKind::Static, SS_CENTER | SS_CENTERIMAGE, true, true},
                      AlignCase{"StaticLeftCentreImage", WindowKind::Static, SS_CENTERIMAGE, false, true},
                      AlignCase{"Button", WindowKind::PushButton, BS_PUSHBUTTON, true, true},
                      AlignCase{"EditCentred", WindowKind::Edit, ES_CENTER, true, true},
                      AlignCase{"EditMultilineCentred", WindowKind::Edit, ES_CENTER | ES_MULTILINE, true, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RenderTest, LongStaticTextWrapsInsideItsRectangle) {
  // Nine characters do not fit in 90 pixels at this font size, so the text has to break.
  const Region r{100, 100, 90, 80};
  Add(WindowKind::Static, WS_VISIBLE | SS_LEFT, u"收音高频头类型选择", r);
  Frame f = Render();
  Region ink = InkBox(f.get(), r);
  EXPECT_GT(ink.h, 30);  // more than one line
  EXPECT_LE(ink.x + ink.w, r.x + r.w);
}

TEST_F(RenderTest, UpperWindowsCoverLowerOnesAndTopmostStaysOnTop) {
  const Region r{200, 200, 100, 40};
  Add(WindowKind::PushButton, WS_VISIBLE, u"下面", r);
  // Spans 150 to 449 across and 150 to 349 down, which hides the whole button.
  HWND cover = CreateWindowExW(WindowKind::Generic, WS_POPUP | WS_VISIBLE, 0, u"", 150, 150, 300, 200, 0, 0, nullptr);
  Frame covered = Render();
  EXPECT_EQ(CountIf(covered.get(), r, NotFace), 0);

  // A topmost window stays above one created after it.
  SetWindowPos(m_dialog, HWND_TOPMOST, 0, 0, 800, 480, SWP_SHOWWINDOW);
  // Same place and size as the first cover, so the button can show only if the dialog's topmost
  // rank outweighs creation order.
  CreateWindowExW(WindowKind::Generic, WS_POPUP | WS_VISIBLE, 0, u"", 150, 150, 300, 200, 0, 0, nullptr);
  Frame front = Render();
  EXPECT_GT(CountIf(front.get(), r, IsDark), 0);
  (void)cover;
}

TEST_F(RenderTest, ScreenshotIsThePngOfTheFrame) {
  Add(WindowKind::CheckBox, WS_VISIBLE | BS_AUTOCHECKBOX, u"中文测试", {20, 20, 200, 30});
  // The process id keeps test processes running side by side from writing the same file.
  std::string path = ::testing::TempDir() + "screen_render_test_" + std::to_string(getpid()) + ".png";
  std::string why;
  ASSERT_TRUE(screen::RenderToPng(path, &why)) << why;
  Frame f = Render();

  test_support::RgbImage image = test_support::ReadPng(path);
  // Removed before the assertions, so a failure leaves no file behind.
  std::filesystem::remove(path);
  ASSERT_FALSE(image.Empty());
  EXPECT_EQ(image.width, 800);
  EXPECT_EQ(image.height, 480);
  int mismatches = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 800; ++x) {
      const std::uint8_t* p = image.At(x, y);
      // Packs the bytes as Pixel returns them: 0x12, 0x34, 0x56 become 0x123456.
      Uint32 px = (Uint32{p[0]} << 16) | (Uint32{p[1]} << 8) | p[2];
      mismatches += px != Pixel(f.get(), x, y) ? 1 : 0;
    }
  EXPECT_EQ(mismatches, 0);

  // A failed write must return false and name the path in the reason.
  EXPECT_FALSE(screen::RenderToPng("/nonexistent-dir/x.png", &why));
  EXPECT_NE(why.find("/nonexistent-dir/x.png"), std::string::npos) << why;
}

TEST_F(RenderTest, ScreenshotModeWritesTheFirstFrameAndEndsTheLoop) {
  // Registered by address, so static storage keeps it valid after this test returns.
  static const DialogTemplate tmpl{
      4242, WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, u"System", 8, 0, 0, 100, 60,
      {{kTemplateBoxId, ControlKind::CheckBox, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, u"中文测试", 10, 10, 80, 12}}};
  RegisterDialogTemplate(&tmpl);
  std::string path = ::testing::TempDir() + "screen_shot_test_" + std::to_string(getpid()) + ".png";
  screen::ScreenOptions opts;
  opts.width = 640;
  opts.height = 360;
  opts.screenshotPath = path;
  std::string why;
  ASSERT_TRUE(screen::Open(opts, &why)) << why;
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  int inits = 0;
  // The call is modal and nothing here ends the dialog, so it returns only because screenshot mode
  // stops the loop. Ticking the box in WM_INITDIALOG puts the tick into the first frame.
  DialogBoxParamW(4242, 0, [&](HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
      ++inits;
      SendMessageW(GetDlgItem(h, kTemplateBoxId), BM_SETCHECK, BST_CHECKED, 0);
    }
    return DefWindowProcW(h, m, w, l);
  });
  EXPECT_EQ(inits, 1);  // the loop ended by itself after the shot

  test_support::RgbImage image = test_support::ReadPng(path);
  std::filesystem::remove(path);
  ASSERT_FALSE(image.Empty()) << path;
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 360);
  // The dialog was on screen, initialised: its face and the ticked box's black tick show.
  auto at = [&](int x, int y) {
    const std::uint8_t* p = image.At(x, y);
    return (Uint32{p[0]} << 16) | (Uint32{p[1]} << 8) | p[2];
  };
  EXPECT_EQ(at(5, 5), kFace);
  // Template coordinates are dialog units; converting them finds the box where the dialog placed
  // it.
  RECT box = DialogUnitsToPixels(tmpl, 10, 10, 80, 12);
  int boxTop = box.top + (box.Height() - screen::kCheckBoxSize) / 2;
  int ticks = 0;
  for (int y = boxTop + 2; y < boxTop + screen::kCheckBoxSize - 2; ++y)
    for (int x = box.left + 2; x < box.left + screen::kCheckBoxSize - 2; ++x) ticks += Luma(at(x, y)) < 40 ? 1 : 0;
  EXPECT_GT(ticks, 10);
}

}  // namespace
