// Renders the pictures in the README with the program's own dialogs and screen:
// the setup page after start-up, and the keypad with a number typed.
//   render-docs OUTDIR
#include <stdlib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/base/version.h"
#include "platform/fs/device_path.h"
#include "platform/screen/screen.h"
#include "platform/win/win.h"
#include "res/control_ids.h"
#include "res/resources.h"
#include "setupdlg/fun_setup_dlg.h"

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
                 "usage: render-docs OUTDIR | --help | --version\nWrites OUTDIR/setup-page.png and OUTDIR/keypad.png.\n");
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
      ok &= screen::RenderToPng(out + "/setup-page.png");
      stage = 1;
      // The keypad runs its own loop, which calls us again.
      SendMessageW(top, WM_COMMAND, IDC_MACHINE_NUMBER, 0);
    } else if (stage == 1) {
      for (unsigned id : {IDC_FIRST_LETTER_KEY + ('K' - 'A'), IDC_FIRST_DIGIT_KEY + 2, IDC_KEY_0, IDC_FIRST_DIGIT_KEY + 6})
        ClickControl(GetDlgItem(top, static_cast<int>(id)));  // "K307"
      ok &= screen::RenderToPng(out + "/keypad.png");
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
