// Host entry: set up the simulated unit around the program (storage folder,
// screen, bus), then hand over to the class library's main entry.
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <filesystem>

#include "app/HostOptions.h"
#include "app/SetupApp.h"
#include "platform/bus/bus.h"
#include "platform/dll/dll.h"
#include "platform/fs/DevicePath.h"
#include "platform/screen/screen.h"
#include "platform/win/win.h"
#include "res/Resources.h"

// The one application object.
CSetupApp theApp;

namespace {

bool MakeFolders(const std::string& path) {
  std::string partial;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || (path[i] == '/' && i > 0)) {
      partial = path.substr(0, i);
      if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// SIGINT and SIGTERM end every modal loop, as Exit would: nothing is saved.
int WatchStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) return -1;
  AddWaitSource(fd, [fd] {
    signalfd_siginfo info;
    while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    PostQuitMessage(0);
  });
  return fd;
}

// Where the first screen goes when there is no display to show it on.
std::string FallbackScreenshotPath(const std::string& root) {
  std::filesystem::path p = std::filesystem::absolute(root).lexically_normal();
  if (p.has_filename()) return (p.parent_path() / "first-screen.png").string();
  return (p.parent_path().parent_path() / "first-screen.png").string();
}

int g_exitCode = 0;

// Opens the display, or with none renders the first screen to a PNG and lets the run end there.
void StartScreen(const HostOptions& o) {
  screen::ScreenOptions so;
  so.width = o.screenWidth;
  so.height = o.screenHeight;
  so.fullscreen = o.fullscreen;
  so.headless = o.headless;
  so.screenshotPath = o.screenshot;
  so.onScreenshot = [](bool written, const std::string& why) {
    if (!written) {
      std::fprintf(stderr, "funsetup: screenshot not written: %s\n", why.c_str());
      g_exitCode = 1;
    }
    PostQuitMessage(g_exitCode);
  };
  std::string why;
  if (screen::Open(so, &why)) return;
  if (o.headless || !o.screenshot.empty()) {
    std::fprintf(stderr, "funsetup: %s\n", why.c_str());
    g_exitCode = 1;
    return;
  }
  so.screenshotPath = FallbackScreenshotPath(o.root);
  std::fprintf(stderr, "funsetup: no display (%s); the first screen goes to %s\n", why.c_str(),
               so.screenshotPath.c_str());
  if (!screen::Open(so, &why)) {
    std::fprintf(stderr, "funsetup: %s\n", why.c_str());
    g_exitCode = 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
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
  // Every unit has a NandFlash folder; the settings folder inside it is the program's to create.
  if (!MakeFolders(options->root + "/NandFlash")) {
    std::fprintf(stderr, "funsetup: cannot use %s as the device root\n", options->root.c_str());
    return 1;
  }
  // Absolute, so the peers and the library see the same folder whatever their working directory.
  options->root = std::filesystem::absolute(options->root).lexically_normal().string();
  fs::SetDeviceRoot(options->root);
  // The AreaCode library keeps its number under the same device root.
  setenv("FUNSETUP_DEVICE_ROOT", fs::DeviceRoot().c_str(), 1);
  if (!options->libDir.empty()) dll::SetLibraryFolder(options->libDir);
  SetScreenSize(options->screenWidth, options->screenHeight);
  res::RegisterResources();
  int signals = WatchStopSignals();
  bus::SetSendTimeoutMs(options->busTimeoutMs);
  // Without a bus the program still runs, with only its own windows.
  bus::Connect();
  StartScreen(*options);
  if (g_exitCode != 0) return g_exitCode;

  int rc = AfxWinMain();

  screen::Close();
  bus::Disconnect();
  if (signals >= 0) close(signals);
  return rc != 0 ? rc : g_exitCode;
}
