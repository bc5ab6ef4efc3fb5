// Renders the pictures in the README with the program's own dialogs and screen:
// the setup page after start-up, and the keypad with a number typed.
//   render-docs OUTDIR
// A picture whose pixels equal the file already there leaves that file as it is: another
// libpng or zlib encodes the same pixels to other bytes, and the tree must stay clean.
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/version.h"
#include "platform/fs/device_path.h"
#include "platform/screen/screen.h"
#include "platform/win/win.h"
#include "res/control_ids.h"
#include "res/resources.h"
#include "setupdlg/fun_setup_dlg.h"

namespace {

// The pixels as 8-bit RGBA with the size in front; nothing when the file is no PNG.
std::optional<std::vector<png_byte>> Pixels(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> out(8 + PNG_IMAGE_SIZE(image));
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<png_byte>(image.width >> (8 * i));
    out[4 + i] = static_cast<png_byte>(image.height >> (8 * i));
  }
  if (!png_image_finish_read(&image, nullptr, out.data() + 8, 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

// Renders to a file beside `path`, then keeps the old file when its pixels are the same.
bool Render(const std::string& path) {
  const std::string fresh = path + ".new.png";
  if (!screen::RenderToPng(fresh)) return false;
  std::error_code ec;
  const auto old = Pixels(path);
  if (old && old == Pixels(fresh)) {
    std::filesystem::remove(fresh, ec);
    return true;
  }
  std::filesystem::rename(fresh, path, ec);
  if (ec) std::filesystem::remove(fresh, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of stderr that went away must not end the run half done.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && first == "--version") {
    std::printf("render-docs %s\n", kProgramVersion);
    return 0;
  }
  if (argc != 2 || first == "--help" || first.starts_with("-")) {
    const bool asked = argc == 2 && first == "--help";
    std::fprintf(asked ? stdout : stderr,
                 "usage: render-docs OUTDIR | --help | --version\nWrites OUTDIR/setup-page.png and OUTDIR/keypad.png; a file whose pixels are\n"
                 "already those is left as it is.\n");
    return asked ? 0 : 2;
  }
  std::string out = argv[1];
  char tmpl[] = "/tmp/render-docs-XXXXXX";
  std::string root = mkdtemp(tmpl);
  std::filesystem::create_directories(root + "/NandFlash");
  fs::SetDeviceRoot(root);
  res::RegisterResources();
  SetScreenSize(800, 480);

  int stage = 0;
  bool ok = true;
  SetIdleHook([&] {
    HWND top = GetTopLevelWindows().empty() ? 0 : GetTopLevelWindows().back();
    if (stage == 0) {
      ok &= Render(out + "/setup-page.png");
      stage = 1;
      // The keypad runs its own loop, which calls us again.
      SendMessageW(top, WM_COMMAND, IDC_MACHINE_NUMBER, 0);
    } else if (stage == 1) {
      for (unsigned id : {IDC_FIRST_LETTER_KEY + ('K' - 'A'), IDC_FIRST_DIGIT_KEY + 2, IDC_KEY_0, IDC_FIRST_DIGIT_KEY + 6})
        ClickControl(GetDlgItem(top, static_cast<int>(id)));  // "K307"
      ok &= Render(out + "/keypad.png");
      stage = 2;
      PostQuitMessage(0);
    }
  });
  {
    CFunSetupDlg dlg;
    dlg.DoModal();
  }
  std::filesystem::remove_all(root);
  if (!ok) std::fprintf(stderr, "render-docs: a picture could not be written\n");
  return ok ? 0 : 1;
}
