// The unit's kiosk: the dialog full screen in cage, run as an unprivileged user the way
// funsetup.service runs it, and in Weston's kiosk shell. What the compositor shows is the
// program's own render at the compositor's size, and taps reach the dialog.
// KIOSK_PROGRAM runs another copy (the unpacked package's); KIOSK_SHOT_DIR keeps the screenshots.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/png_image.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/weston_server.h"
#include "tests/support/x_pointer.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::RgbImage;

// The limits of tests/app/reference_images.h: a shade moved by hinting passes, a moved label does not.
constexpr int kChannelTolerance = 48;
constexpr double kMaxDifferingShare = 0.0005;
constexpr int kWindow = 16;
constexpr int kMaxDifferingInWindow = 12;

bool Alike(const RgbImage& want, const RgbImage& shown) {
  if (want.Empty() || shown.width != want.width || shown.height != want.height) return false;
  test_support::ImageDifference d = test_support::Compare(want, shown, kChannelTolerance, kWindow);
  return d.differing <= static_cast<int>(kMaxDifferingShare * want.width * want.height) &&
         d.densest <= kMaxDifferingInWindow;
}

std::string Program() {
  const char* p = std::getenv("KIOSK_PROGRAM");
  return p && *p ? p : FUNSETUP_BIN;
}

void KeepShot(const RgbImage& shot, const std::string& name) {
  const char* dir = std::getenv("KIOSK_SHOT_DIR");
  if (!dir || !*dir || shot.Empty()) return;
  std::filesystem::create_directories(dir);
  test_support::WritePng(shot, std::string(dir) + "/" + name + ".png");
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  return {std::istreambuf_iterator<char>(f), {}};
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The program's first screen at this size, rendered without any display.
RgbImage Rendered(int width, int height) {
  ProgramRun render;
  render.SetProgram(Program());
  const std::string png = render.Dir() + "/first.png";
  if (!render.Start({"--screenshot", png, "--screen", std::to_string(width) + "x" + std::to_string(height)}))
    return {};
  render.Wait();
  return test_support::ReadPng(png);
}

// Who the kiosk runs as: as root a user made for the test and removed after it, else the test's own.
class KioskUser {
 public:
  KioskUser() {
    if (geteuid() != 0) {
      m_uid = getuid();
      m_gid = getgid();
      return;
    }
    // One name per user made, and a few tries: several test processes may add users at once,
    // and useradd refuses while another holds the password file's lock.
    static int made = 0;
    m_name = "fskiosk" + std::to_string(getpid()) + "_" + std::to_string(++made);
    const std::string add = "useradd --system --no-create-home --shell /usr/sbin/nologin " + m_name + " 2>&1";
    bool added = false;
    for (int attempt = 0; attempt < 20 && !added; ++attempt) {
      added = std::system(add.c_str()) == 0;
      if (!added) usleep(100 * 1000);
    }
    if (!added) return;
    if (passwd* pw = getpwnam(m_name.c_str())) {
      m_uid = pw->pw_uid;
      m_gid = pw->pw_gid;
      m_made = true;
    }
  }
  ~KioskUser() {
    if (!m_made) return;
    // Whatever still runs as the user would make userdel refuse and leave the user behind.
    const std::string end = "pkill -KILL -U " + std::to_string(m_uid) + " >/dev/null 2>&1; ";
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (std::system((end + "userdel -f " + m_name + " >/dev/null 2>&1").c_str()) == 0) break;
      usleep(100 * 1000);
    }
  }
  KioskUser(const KioskUser&) = delete;
  KioskUser& operator=(const KioskUser&) = delete;

  bool Ready() const { return m_uid != static_cast<uid_t>(-1); }
  uid_t uid() const { return m_uid; }
  gid_t gid() const { return m_gid; }
  // In a child, before exec: nothing of root's is kept.
  bool Become() const {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(m_gid) == 0 && setuid(m_uid) == 0;
  }
  void Own(const std::string& path) const {
    if (chown(path.c_str(), m_uid, m_gid) != 0) std::perror(path.c_str());
  }

 private:
  std::string m_name;
  uid_t m_uid = static_cast<uid_t>(-1);
  gid_t m_gid = static_cast<gid_t>(-1);
  bool m_made = false;
};

// cage on wlroots' headless back end with the pixman renderer, as an unprivileged user with a
// runtime folder of its own: the compositor the unit runs, without a seat of hardware.
class Cage {
 public:
  explicit Cage(const KioskUser& user) : m_user(user), m_dir("funsetup-cage") {
    chmod(m_dir.str().c_str(), 0755);
    for (const char* sub : {"run", "device"}) {
      std::filesystem::create_directories(m_dir / sub);
      m_user.Own((m_dir / sub).string());
    }
    chmod((m_dir / "run").c_str(), 0700);
  }
  ~Cage() { Stop(); }
  Cage(const Cage&) = delete;
  Cage& operator=(const Cage&) = delete;

  // funsetup.service's command. "-r -r" turns the output half round: wlroots 0.15's headless
  // output reads back a client's full-screen buffer that it scans out directly as black (any
  // client's, at any size that fills the output); a turned output is always composited.
  // The size the program sees is the same, and grim turns the picture back.
  bool Start(const std::vector<std::string>& options, std::string* why) {
    const std::string log = Log();
    m_pid = fork();
    if (m_pid < 0) return false;
    if (m_pid == 0) {
      int null = open("/dev/null", O_RDONLY);
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      dup2(null, 0);
      dup2(out, 1);
      dup2(out, 2);
      if (!m_user.Become()) _exit(126);
      for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "DBUS_SESSION_BUS_ADDRESS"}) unsetenv(v);
      setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
      setenv("HOME", (m_dir / "run").c_str(), 1);
      setenv("WLR_BACKENDS", "headless", 1);
      setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
      setenv("WLR_RENDERER", "pixman", 1);
      const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
      setenv("ASAN_OPTIONS", (asan + ":detect_leaks=0").c_str(), 1);
      std::vector<std::string> args{"cage", "-r", "-r", "--", Program()};
      args.insert(args.end(), options.begin(), options.end());
      args.insert(args.end(), {"--root", (m_dir / "device").string()});
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("cage", argv.data());
      _exit(127);
    }
    for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end;) {
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = -1;
        if (why) *why = "cage ended at start: " + ReadFile(log);
        return false;
      }
      if (ReadFile(log).find("screen: ") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (why) *why = "the dialog did not open its screen in cage: " + ReadFile(log);
    return false;
  }

  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    for (int i = 0; i < 100 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

  // What the output shows, through grim; empty when it fails.
  RgbImage Screenshot() const {
    const std::string png = (m_dir / "shot.png").string();
    std::filesystem::remove(png);
    std::string socket;
    for (const auto& e : std::filesystem::directory_iterator(m_dir / "run"))
      if (e.path().filename().string().rfind("wayland-", 0) == 0 && e.path().extension().empty()) socket = e.path();
    if (socket.empty()) return {};
    const std::string cmd = "WAYLAND_DISPLAY='" + socket + "' timeout 10 grim '" + png + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    return test_support::ReadPng(png);
  }

  std::string Output() const { return ReadFile(Log()); }

 private:
  std::string Log() const { return (m_dir / "cage.log").string(); }

  const KioskUser& m_user;
  TempDir m_dir;
  pid_t m_pid = -1;
};

bool Have(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The top left corner of an image, where cage puts a window smaller than its output.
RgbImage Corner(const RgbImage& image, int width, int height) {
  if (image.width < width || image.height < height) return image;
  RgbImage out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) out.At(x, y)[c] = image.At(x, y)[c];
  return out;
}

// cage's first configure is 0x0, "pick your size": full screen, the output's; else the --screen size.
struct CageCase {
  const char* name;
  std::vector<std::string> options;
  int width, height;  // what the dialog shows, from the top left corner of the 1280x720 output
  const char* line;   // the screen's debug line
};
void PrintTo(const CageCase& c, std::ostream* os) { *os << c.name; }

class CageKiosk : public ::testing::TestWithParam<CageCase> {};

TEST_P(CageKiosk, ShowsTheDialogsOwnRenderOnWayland) {
  const CageCase& c = GetParam();
  for (const char* tool : {"cage", "grim", "Xwayland"})
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed (scripts/deps.sh)";
  KioskUser user;
  ASSERT_TRUE(user.Ready()) << "could not make a user for the kiosk";
  Cage cage(user);
  std::string why;
  ASSERT_TRUE(cage.Start(c.options, &why)) << why;

  const RgbImage want = Rendered(c.width, c.height);
  ASSERT_EQ(want.width, c.width);
  RgbImage shown;
  for (auto end = Clock::now() + std::chrono::seconds(15); Clock::now() < end;) {
    shown = cage.Screenshot();
    if (Alike(want, Corner(shown, c.width, c.height))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  KeepShot(shown, std::string("kiosk-cage-") + c.name);
  ASSERT_FALSE(shown.Empty()) << "no screenshot from grim: " << cage.Output();
  // wlroots' headless output.
  EXPECT_EQ(shown.width, 1280);
  EXPECT_EQ(shown.height, 720);
  EXPECT_TRUE(Alike(want, Corner(shown, c.width, c.height))) << "cage does not show the dialog's render; "
                                                             << cage.Output();
  // cage offers Xwayland too (DISPLAY is set); the dialog takes Wayland and says so once.
  EXPECT_EQ(Count(cage.Output(), c.line), 1u) << cage.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CageKiosk,
    ::testing::Values(
        // funsetup.service's command: the output's size.
        CageCase{"FullScreen", {"--fullscreen"}, 1280, 720, "screen: wayland 1280x720 full screen\n"},
        CageCase{"Window", {"--screen", "800x480"}, 800, 480, "screen: wayland 800x480 window\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// Weston's kiosk shell as a window on a private X server, so that the X pointer taps. DISPLAY
// names that server too: the dialog still goes to the compositor through Wayland.
TEST(Kiosk, WestonKioskShellShowsTheDialogAndTapsReachIt) {
  constexpr int kWidth = 1024, kHeight = 600;
  screen_test::XvfbServer x;
  screen_test::WestonServer weston;
  std::string why;
  ASSERT_TRUE(x.Start("1280x800x24", &why)) << why;
  weston.SetShell("kiosk-shell.so");
  if (!weston.Start(x.display(), kWidth, kHeight, &why)) GTEST_SKIP() << "no compositor: " << why;
  test_support::XPointer pointer(x.display());
  // Weston moves its pointer by the X pointer's steps from where it last entered the window: it
  // enters anew from outside, then waits on a plain stretch of the dialog, masked out when compared.
  constexpr int kPointerX = 400, kPointerY = 400, kPointerBox = 48;
  pointer.Xdotool("mousemove " + std::to_string(kWidth + 100) + " " + std::to_string(kHeight + 100));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pointer.Xdotool("mousemove " + std::to_string(kPointerX) + " " + std::to_string(kPointerY));
  auto withoutPointer = [&](RgbImage shown, const RgbImage& want) {
    if (shown.width != want.width || shown.height != want.height) return shown;
    for (int py = kPointerY - 8; py < kPointerY + kPointerBox; ++py)
      for (int px = kPointerX - 8; px < kPointerX + kPointerBox; ++px)
        for (int c = 0; c < 3; ++c) shown.At(px, py)[c] = want.At(px, py)[c];
    return shown;
  };

  const RgbImage want = Rendered(kWidth, kHeight);
  ASSERT_EQ(want.width, kWidth);
  ProgramRun run;
  run.SetProgram(Program());
  setenv("WAYLAND_DISPLAY", weston.socket().c_str(), 1);
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string oldAsan = asan ? asan : "";
  setenv("ASAN_OPTIONS", (oldAsan + ":detect_leaks=0").c_str(), 1);
  ASSERT_TRUE(run.Start({"--fullscreen"}, x.display()));
  unsetenv("WAYLAND_DISPLAY");
  if (asan) setenv("ASAN_OPTIONS", oldAsan.c_str(), 1);
  else unsetenv("ASAN_OPTIONS");

  RgbImage shown;
  for (auto end = Clock::now() + std::chrono::seconds(15); Clock::now() < end;) {
    shown = withoutPointer(weston.Screenshot(), want);
    if (Alike(want, shown)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  KeepShot(shown, "kiosk-weston");
  ASSERT_FALSE(shown.Empty()) << "no screenshot from Weston: " << weston.LogTail();
  EXPECT_EQ(shown.width, kWidth);
  EXPECT_EQ(shown.height, kHeight);
  EXPECT_TRUE(Alike(want, shown)) << "Weston's kiosk shell does not show the dialog's render; " << run.Stderr();
  EXPECT_EQ(Count(run.Stderr(), "screen: wayland " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                    " full screen\n"),
            1u)
      << run.Stderr();

  // Weston's window is at the X server's origin, so its points are the dialog's.
  const test_support::Geometry at{0, 0, kWidth, kHeight};
  pointer.ClickAt(at, 585, 106);  // "USB开启" at this size
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pointer.ClickAt(at, kWidth - 170 + 40, kHeight - 50 + 20);  // "应用", kept in the lower right corner
  std::string saved;
  for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end && saved.size() != 86;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    saved = ReadFile(run.Root() + "/NandFlash/VAQFuns/Settings.ini");
  }
  ASSERT_EQ(saved.size(), 86u) << run.Stderr() << weston.LogTail();
  EXPECT_EQ(saved[34], 1) << "the tap on USB开启 did not reach the dialog";
}

}  // namespace
