// Host entry: set up the simulated unit around the program (storage folder,
// screen, bus), then hand over to the class library's main entry.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/host_options.h"
#include "app/screen_loader.h"
#include "app/setup_app.h"
#include "mcu/mcu_protocol.h"
#include "platform/base/utf.h"
#include "platform/base/version.h"
#include "platform/dbg/dbg.h"
#include "peers/areacode/areacode.h"
#include "platform/bus/bus.h"
#include "platform/bus/trust.h"
#include "platform/dll/dll.h"
#include "platform/fs/default_root.h"
#include "platform/fs/device_path.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/root_lock.h"
#include "platform/win/win.h"
#include "res/resources.h"

// The one application object.
CSetupApp theApp;

namespace {

// Where the first screen goes when there is no display: the program's state
// folder, beside the default device root, never a folder the root is in, nor
// a shared one when there is no state folder.
std::string FallbackScreenshotPath() {
  const std::filesystem::path stateFolder = fs::StateFolder();
  if (stateFolder.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(stateFolder, ec);
  return (stateFolder / "first-screen.png").string();
}

int g_exitCode = 0;

// Opens the display, or with none renders the first screen to a PNG and lets the run end there.
void StartScreen(const HostOptions& o) {
  // Unseen, the screen is only its size, set already: SDL and its libraries are not loaded.
  if (o.headless) return;
  std::string why;
  const screen::ModuleCalls* calls = app::LoadScreen(&why);
  if (!calls) {
    std::fprintf(stderr, "funsetup: %s\n", why.c_str());
    g_exitCode = 1;
    return;
  }
  screen::ScreenOptions so;
  so.width = o.screenWidth;
  so.height = o.screenHeight;
  so.fullscreen = o.fullscreen;
  so.headless = o.headless;
  so.screenshotPath = o.screenshot;
  so.video = o.video;
  so.iconResource = IDI_APP_ICON;
  so.onScreenshot = [](bool written, const std::string& reason) {
    if (!written) {
      std::fprintf(stderr, "funsetup: screenshot not written: %s\n", reason.c_str());
      g_exitCode = 1;
    }
    PostQuitMessage(g_exitCode);
  };
  so.appName = "funsetup";
  so.onWarning = [](const std::string& line) { std::fprintf(stderr, "funsetup: %s\n", line.c_str()); };
  if (calls->open(so, &why)) return;
  if (!o.screenshot.empty()) {
    std::fprintf(stderr, "funsetup: %s\n", why.c_str());
    g_exitCode = 1;
    return;
  }
  // A display that was asked for and is not there is a failure, not a reason to fall back.
  if (const std::string unreachable = calls->unreachableDisplays(); !unreachable.empty()) {
    std::fprintf(stderr, "funsetup: %s (%s)\n", unreachable.c_str(), why.c_str());
    g_exitCode = 1;
    return;
  }
  so.screenshotPath = FallbackScreenshotPath();
  if (so.screenshotPath.empty()) {
    std::fprintf(stderr, "funsetup: no display (%s), and no state folder for the first screen: give --screenshot FILE\n",
                 why.c_str());
    g_exitCode = 1;
    return;
  }
  std::fprintf(stderr, "funsetup: no display (%s); the first screen goes to %s\n", why.c_str(),
               so.screenshotPath.c_str());
  if (!calls->open(so, &why)) {
    std::fprintf(stderr, "funsetup: %s\n", why.c_str());
    g_exitCode = 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before the first line to stderr: a reader that went away must not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::string error;
  auto options = ParseHostOptions(argc, argv, &error);
  if (!options) {
    std::fprintf(stderr, "funsetup: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(HostOptionsHelp("funsetup").c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("funsetup %s\n", kProgramVersion);
    return 0;
  }
  // Absolute, so the peers and the library see the same folder whatever their working directory.
  std::error_code ec;
  std::filesystem::create_directories(options->root, ec);
  options->root = std::filesystem::absolute(options->root).lexically_normal().string();
  if (ec) {
    std::fprintf(stderr, "funsetup: cannot use %s as the device root: %s\n", options->root.c_str(),
                 ec.message().c_str());
    return 1;
  }
  fs::SetDeviceRoot(options->root);
  // Every unit has a NandFlash folder; the settings folder inside it is the program's to create.
  // A link there is refused by every file call, so the dialog starts and its store stays unloaded.
  fs::IFileOps& files = fs::DefaultFileOps();
  int createError = 0;
  // CreateFolder ends with the failed mkdir when it fails, so errno still holds its reason.
  if (!files.Exists(u"\\NandFlash") && !files.CreateFolder(u"\\NandFlash")) createError = errno;
  const auto nandFlash = std::filesystem::symlink_status(options->root + "/NandFlash", ec);
  if (!std::filesystem::is_directory(nandFlash) && !std::filesystem::is_symlink(nandFlash)) {
    const std::string why = std::filesystem::exists(nandFlash) ? "NandFlash there is not a folder"
                            : createError != 0                  ? std::strerror(createError)
                                                                : "no NandFlash folder";
    std::fprintf(stderr, "funsetup: cannot use %s as the device root: %s\n", options->root.c_str(), why.c_str());
    return 1;
  }
  // One dialog per device root, held for the whole run: a second one would take the MCU's replies.
  // funsetup-ctl takes the same lock for a write of a moment: wait that out, not another dialog.
  // The keypad alone touches neither the settings nor the MCU, so it takes no lock.
  std::string lockWhy;
  const fs::RootLockRequest lockRequest{"funsetup", 5000,
                                        [](const fs::RootLockHolder& h) { return h.program != "funsetup"; }};
  std::optional<fs::RootLock> rootLock;
  if (!options->keypad) rootLock = fs::RootLock::Acquire(fs::DeviceRoot(), "funsetup", lockRequest, nullptr, &lockWhy);
  if (!rootLock && !options->keypad) {
    std::fprintf(stderr, "funsetup: %s\n", lockWhy.c_str());
    return 1;
  }
  // The AreaCode library keeps its number under the same device root.
  setenv(areacode::kRootEnv, fs::DeviceRoot().c_str(), 1);
  if (!options->libDir.empty()) dll::SetLibraryFolder(options->libDir);
  int signals = WatchStopSignals();
  NKDbgPrintfW(u"funsetup %s on %s; libraries from %s\n", utf::FromUtf8(kProgramVersion).c_str(),
               utf::FromUtf8(fs::DeviceRoot()).c_str(), utf::FromUtf8(dll::LibraryFolder()).c_str());
  SetScreenSize(options->screenWidth, options->screenHeight);
  res::RegisterResources();
  bus::SetSendTimeoutMs(options->busTimeoutMs);
  bus::AcceptFromOutside(mcu::kMessagesFromOutside);
  // The MCU window counts only from the process holding the MCU's reserved name, while one does.
  bus::TrustTitleOnlyFrom(MCU_WINDOW_NAME, mcu::kMcuReservedBusName);
  // Without a bus the program still runs, with only its own windows.
  if (!options->keypad) bus::Connect();
  StartScreen(*options);
  if (g_exitCode != 0) return g_exitCode;

  theApp.m_bKeypadOnly = options->keypad;
  int rc = AfxWinMain();

  if (const screen::ModuleCalls* calls = app::LoadedScreen()) calls->close();
  bus::Disconnect();
  UnwatchStopSignals(signals);
  return rc != 0 ? rc : g_exitCode;
}
