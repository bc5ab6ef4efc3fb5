// Writes the setup dialog's first screen as the program builds it (after the layout code has
// moved the controls) as JSON, so the Qt peer shows the same controls and never retypes them.
//   export-controls --screen WxH OUT.json
#include <stdlib.h>
#include <unistd.h>

#include <SDL_ttf.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/utf.h"
#include "platform/base/version.h"
#include "platform/fs/device_path.h"
#include "platform/screen/font_cache.h"
#include "platform/screen/render.h"
#include "platform/win/win.h"
#include "res/resources.h"
#include "setupdlg/fun_setup_dlg.h"
#include "tools/funsetup-ctl/json_text.h"

namespace {

// These strings are the file format: qt-setup-peer picks its widget class by comparing them. A
// default button differs from a plain one in the type bits of its style, not in its window kind.
const char* KindName(HWND hwnd) {
  switch (GetWindowKind(hwnd)) {
    case WindowKind::PushButton:
      return (GetWindowStyle(hwnd) & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? "defbutton" : "button";
    case WindowKind::CheckBox: return "check";
    case WindowKind::Static: return "static";
    case WindowKind::Edit: return "edit";
    case WindowKind::Dialog: return "dialog";
    case WindowKind::Generic: break;
  }
  return "generic";
}

// The em size in pixels the screen really draws this window font at: a cell height is settled
// by the font cache's own fitting, so ask an open face which size gives the same metrics.
int DrawnPixelSize(HFONT font, std::string* family) {
  // Returns 0 when no size can be named; the peer then leaves the widget's font alone. *family is
  // set as soon as the face is open, even if the search below fails.
  TTF_Font* drawn = screen::Fonts().ForWindowFont(font);
  if (!drawn) return 0;
  if (const char* name = TTF_FontFaceFamilyName(drawn)) *family = name;
  std::u16string face;
  screen::FontSize size = screen::SizeOfFont(font, &face);
  // Without a cell height the font was asked for by pixel size, so there is nothing to search for.
  if (!size.cellHeight) return size.pixels;
  const screen::FontFace& file = screen::Fonts().Resolve(face);
  TTF_Font* probe = TTF_OpenFontIndex(file.file.c_str(), size.pixels, file.index);
  int found = 0;
  const char* sample = "\xe5\xba\x94\xe7\x94\xa8 Ag";  // 应用 Ag
  int wantW = 0, wantH = 0;
  TTF_SizeUTF8(drawn, sample, &wantW, &wantH);
  // Tries sizes upwards and keeps the first match. With size.pixels 16 it tries 1 to 64. If the
  // face did not open, the loop does not run and found stays 0.
  for (int pt = 1; probe && pt <= 4 * size.pixels && !found; ++pt) {
    int w = 0, h = 0;
    // Neighbouring sizes can round to the same height, so the width of the sample must agree as
    // well.
    if (TTF_SetFontSize(probe, pt) == 0 && TTF_FontHeight(probe) == TTF_FontHeight(drawn) &&
        TTF_SizeUTF8(probe, sample, &w, &h) == 0 && w == wantW)
      found = pt;
  }
  if (probe) TTF_CloseFont(probe);
  return found;
}

// Writes one window and then its children, depth first, so a parent precedes its controls.
// Rectangles are added to the parent's origin: a child at 10,20 in a dialog at 100,50 is written
// as 110,70. `first` is shared by the whole recursion and places the commas.
void WriteControl(std::ofstream& out, HWND hwnd, int originX, int originY, bool* first) {
  RECT r = GetWindowRect(hwnd);
  const int x = originX + r.left, y = originY + r.top;
  std::string family;
  const int pixels = DrawnPixelSize(GetWindowFont(hwnd), &family);
  const DWORD style = GetWindowStyle(hwnd);
  const bool checked = GetWindowKind(hwnd) == WindowKind::CheckBox &&
                       SendMessageW(hwnd, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
  // Edits and statics keep their alignment in different style bits, hence the two tests. The peer
  // reads this flag for those two kinds.
  const bool centred = GetWindowKind(hwnd) == WindowKind::Edit ? (style & ES_CENTER) != 0 : (style & 0x3u) == SS_CENTER;
  out << (*first ? "  " : ",\n  ") << "{\"id\": " << GetDlgCtrlID(hwnd) << ", \"kind\": \"" << KindName(hwnd)
      << "\", \"x\": " << x << ", \"y\": " << y << ", \"w\": " << r.Width() << ", \"h\": " << r.Height()
      << ", \"text\": " << ctl::JsonString(utf::ToUtf8(GetWindowTextW(hwnd))) << ", \"family\": " << ctl::JsonString(family)
      << ", \"pixels\": " << pixels << ", \"checked\": " << (checked ? "true" : "false")
      << ", \"visible\": " << (IsWindowVisible(hwnd) ? "true" : "false")
      << ", \"enabled\": " << (IsWindowEnabled(hwnd) ? "true" : "false")
      << ", \"centred\": " << (centred ? "true" : "false")
      << ", \"singleLine\": " << ((style & SS_CENTERIMAGE) != 0 ? "true" : "false")
      << ", \"multiLine\": " << ((style & ES_MULTILINE) != 0 ? "true" : "false") << "}";
  *first = false;
  for (HWND child : GetChildWindows(hwnd)) WriteControl(out, child, x, y, first);
}

// Accepts 1 to 16384 each way. *w and *h may be overwritten even when it fails, so the caller must
// not go on with them.
bool ParseSize(const std::string& s, int* w, int* h) {
  return std::sscanf(s.c_str(), "%dx%d", w, h) == 2 && *w > 0 && *h > 0 && *w <= 16384 && *h <= 16384;
}

}  // namespace

int main(int argc, char** argv) {
  std::string arg1 = argc > 1 ? argv[1] : "";
  if (arg1 == "--help" || arg1 == "--version") {
    if (arg1 == "--version") {
      std::printf("export-controls %s\n", kProgramVersion);
    } else {
      std::printf("usage: export-controls [--screen WxH] OUT.json\n"
                  "Writes every window of the setup dialog's first screen (kind, rectangle on the screen, text,\n"
                  "font face and drawn pixel size, check state) as the program lays it out at WxH\n"
                  "(default 800x480).\n");
    }
    return 0;
  }
  int width = 800, height = 480;
  int next = 1;
  if (arg1 == "--screen") {
    if (argc < 3 || !ParseSize(argv[2], &width, &height)) {
      std::fprintf(stderr, "export-controls: --screen takes WIDTHxHEIGHT\n");
      return 2;
    }
    next = 3;
  }
  // `next` is the index of OUT.json, 1 or 3, and it must be the last argument.
  if (argc != next + 1) {
    std::fprintf(stderr, "usage: export-controls [--screen WxH] OUT.json (see --help)\n");
    return 2;
  }
  const std::string outPath = argv[next];
  // An array and not a literal pointer, because mkdtemp writes the final name into it.
  char tmpl[] = "/tmp/export-controls-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (!made) {
    std::perror("export-controls: temporary device root");
    return 1;
  }
  const std::string root = made;
  std::filesystem::create_directories(root + "/NandFlash");
  // The root, the resources and the screen size are set before the dialog is constructed, since it
  // is built and laid out from them.
  fs::SetDeviceRoot(root);
  res::RegisterResources();
  SetScreenSize(width, height);

  bool done = false, ok = false;
  // Runs from inside DoModal's message loop, once the dialog is up. `done` keeps a later idle call
  // from writing the file again, and the quit message ends the loop.
  SetIdleHook([&] {
    if (done) return;
    done = true;
    std::ofstream out(outPath, std::ios::trunc);
    out << "{\"screen\": {\"w\": " << width << ", \"h\": " << height << "},\n\"windows\": [\n";
    bool first = true;
    for (HWND top : GetTopLevelWindows())
      if (IsWindowVisible(top)) WriteControl(out, top, 0, 0, &first);
    out << "\n]}\n";
    out.close();
    // Tested after close, so that a failed flush counts too. If no window was visible, `first` is
    // still true and the export fails.
    ok = static_cast<bool>(out) && !first;
    PostQuitMessage(ok ? 0 : 1);
  });
  {
    // The inner scope destroys the dialog before the fonts are released.
    CFunSetupDlg dlg;
    dlg.DoModal();
  }
  screen::ReleaseFonts();
  std::error_code ec;
  // The error_code form does not throw, so a failed cleanup leaves the exit status alone.
  std::filesystem::remove_all(root, ec);
  if (!ok) std::fprintf(stderr, "export-controls: cannot write %s\n", outPath.c_str());
  return ok ? 0 : 1;
}
