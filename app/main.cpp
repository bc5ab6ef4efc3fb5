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

#include "app/HostOptions.h"
#include "app/SetupApp.h"
#include "platform/fs/DevicePath.h"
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
  fs::SetDeviceRoot(options->root);
  // The AreaCode library keeps its number under the same device root.
  setenv("FUNSETUP_DEVICE_ROOT", fs::DeviceRoot().c_str(), 1);
  SetScreenSize(options->screenWidth, options->screenHeight);
  res::RegisterResources();
  int signals = WatchStopSignals();

  int rc = AfxWinMain();

  if (signals >= 0) close(signals);
  return rc;
}
