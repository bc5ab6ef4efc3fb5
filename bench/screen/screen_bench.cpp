// Start to first frame on an X display, idle CPU with the dialog open, and the cost of a repaint:
// after a click against a full-frame repaint, on a small and a large screen.
// Usage: screen_bench [idle seconds, default 10]
#include <sys/resource.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <filesystem>

#include "platform/base/version.h"
#include "platform/fs/device_path.h"
#include "platform/screen/screen.h"
#include "platform/win/win.h"
#include "res/resources.h"
#include "setupdlg/fun_setup_dlg.h"
#include "tests/support/run_loop.h"
#include "tests/support/xvfb_server.h"

using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Adds user and system time, each a running total since the process began, so a caller subtracts
// two readings to get the cost of a stretch. A tv_sec of 1 with a tv_usec of 500000 counts as 1500
// ms.
double CpuMs(const rusage& r) {
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
  return ms(r.ru_utime) + ms(r.ru_stime);
}

// utime + stime of another process, in milliseconds.
double ProcessCpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // The command name sits in parentheses and may itself hold spaces or a ')', so splitting starts
  // after the last ')'. The 2 steps over that bracket and the space behind it.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string skip;
  // The first field left is number 3, the state. Skipping 3 to 13 drops eleven fields and leaves
  // 14 (utime) and 15 (stime) next in the stream.
  for (int i = 3; i < 14; ++i) fields >> skip;
  double utime = 0, stime = 0;
  fields >> utime >> stime;
  // The kernel reports these times in clock ticks. At 100 ticks a second, 25 ticks become 250 ms
  // and nothing finer than 10 ms shows.
  return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The visible page of the setup dialog, roughly: rows of option boxes, status line, two buttons.
HWND BuildPage(HWND* firstBox) {
  HFONT font = CreateFontW(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, u"Tahoma");
  // Both callers open the screen before building the page, because the dialog takes its size from
  // the screen metrics.
  HWND dlg = CreateWindowExW(WindowKind::Dialog, WS_POPUP | WS_VISIBLE, 0, u"FunSetup", 0, 0,
                             GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0, nullptr);
  const char16_t* labels[] = {u"CMMB软解码", u"DVB",      u"模拟电视",  u"电子狗开启", u"电子狗关闭", u"碟盒开启",
                              u"碟盒关闭",   u"USB开启",  u"USB关闭",   u"胎压开启",   u"胎压关闭",   u"iPod开启",
                              u"iPod关闭",   u"SD开启",   u"SD关闭",    u"方向盘学习开", u"方向盘学习关", u"按键灯开启",
                              u"按键灯关闭"};
  int i = 0;
  for (const char16_t* label : labels) {
    // The first three boxes fill row 0 and the rest go six to a row. Box 10 gives row 1 + 7 / 6 =
    // 2 and column 7 % 6 = 1, so it lands at x 120, y 108.
    int row = i < 3 ? 0 : 1 + (i - 3) / 6, col = i < 3 ? i : (i - 3) % 6;
    HWND c = CreateWindowExW(WindowKind::CheckBox, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, label, 15 + col * 105,
                             16 + row * 46, 100, 30, dlg, 1000 + i, nullptr);
    SendMessageW(c, WM_SETFONT, font, TRUE);
    if (i == 0) *firstBox = c;
    ++i;
  }
  // The status line and buttons are placed back from the bottom right corner, so they move with
  // the screen size while the boxes stay put. At 800x480 the first button is at 630, 430.
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  for (auto [kind, style, text, x, y, w, h] :
       {std::tuple{WindowKind::Static, SS_CENTER | SS_CENTERIMAGE, u"设置成功,重启后生效", cx - 260, cy - 85, 260, 20},
        std::tuple{WindowKind::PushButton, BS_PUSHBUTTON, u"应用", cx - 170, cy - 50, 80, 40},
        std::tuple{WindowKind::PushButton, BS_PUSHBUTTON, u"退出", cx - 80, cy - 50, 80, 40}}) {
    HWND c = CreateWindowExW(kind, WS_CHILD | WS_VISIBLE | style, 0, text, x, y, w, h, dlg, 1, nullptr);
    SendMessageW(c, WM_SETFONT, font, TRUE);
  }
  return dlg;
}

// Returns when the predicate holds or the time is up. A predicate that is never true therefore
// turns this into a timed wait that still handles messages.
void RunLoop(HWND dlg, const std::function<bool()>& done, int ms) { screen_test::RunLoopUntil(dlg, done, ms); }

// A private X server of that geometry as the display, and a fresh window system for it.
bool StartDisplay(screen_test::XvfbServer& server, const char* geometry) {
  std::string why;
  if (!server.Start(geometry, &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return false;
  }
  // DISPLAY has to name the new server before the caller opens the screen. The reset follows
  // because several measurements run in one process, each with its own server and windows.
  setenv("DISPLAY", server.display().c_str(), 1);
  ResetWindowSystem();
  return true;
}

bool OpenScreen(const screen::ScreenOptions& opts) {
  std::string why;
  if (screen::Open(opts, &why)) return true;
  std::fprintf(stderr, "%s\n", why.c_str());
  return false;
}

// Milliseconds per frame over `count` frames, each after one change.
double MsPerFrame(HWND dlg, int* frames, const std::function<void()>& change, int count) {
  int before = *frames;
  Clock::time_point t0 = Clock::now();
  for (int i = 0; i < count; ++i) {
    // The count is read before the change, so a frame presented while the change is still running
    // also ends the wait.
    int at = *frames;
    change();
    RunLoop(dlg, [&] { return *frames > at; }, 5000);
  }
  // Divides by the frames really presented, not by the changes asked for: 100 changes that gave
  // 120 frames in 600 ms report 5 ms. The lower bound of 1 avoids a division by zero when no frame
  // came.
  return Ms(Clock::now() - t0) / std::max(1, *frames - before);
}

// One display setup to measure. The geometry is the X server's width, height and depth, not the
// window's: the desktop run uses a 1024x768 display.
struct Run {
  bool fullscreen;
  const char* geometry;
  const char* name;
};

// Times the opening, the first frame, and repaints of one box, then the idle cost unless
// idleSeconds is 0. Returns false when the server or screen does not start or no frame arrives
// within ten seconds.
bool Measure(const Run& run, int idleSeconds) {
  screen_test::XvfbServer server;
  if (!StartDisplay(server, run.geometry)) return false;

  int frames = 0;
  // The frame callback captures dlg by reference, so it picks up the real handle once BuildPage
  // has returned.
  HWND dlg = 0, box = 0;
  Clock::time_point firstFrame{}, shown{};
  screen::ScreenOptions opts;
  opts.fullscreen = run.fullscreen;
  opts.onWindowShown = [&] { shown = Clock::now(); };
  opts.onFramePresented = [&] {
    if (++frames == 1) firstFrame = Clock::now();
    PostMessageW(dlg, WM_NULL, 0, 0);  // the loop looks at the count again
  };

  // The clock starts only after the private X server is up, which keeps the server's own start out
  // of the figures.
  Clock::time_point start = Clock::now();
  if (!OpenScreen(opts)) return false;
  Clock::time_point opened = Clock::now();
  dlg = BuildPage(&box);
  RunLoop(dlg, [&] { return frames >= 1; }, 10000);
  if (frames < 1) {
    std::fprintf(stderr, "no frame presented\n");
    return false;
  }
  std::printf("%-26s open %.1f ms, start to first frame %.1f ms, window shown to first frame %.1f ms\n", run.name,
              Ms(opened - start), Ms(firstFrame - start), Ms(firstFrame - shown));

  constexpr int kRepaints = 100;
  const double perFrame = MsPerFrame(dlg, &frames, [&] {
    // Sends the opposite of the box's present state, so every repetition is a real change with
    // something to repaint.
    SendMessageW(box, BM_SETCHECK, SendMessageW(box, BM_GETCHECK, 0, 0) ? BST_UNCHECKED : BST_CHECKED, 0);
  }, kRepaints);
  std::printf("%-26s repaint after a change %.2f ms per frame (%d frames)\n", run.name, perFrame, kRepaints);

  if (idleSeconds > 0) {
    RunLoop(dlg, [] { return false; }, 300);  // settle
    rusage r0{}, r1{};
    int idleBefore = frames;
    // The X server is read before the first getrusage and again after the second, so the work of
    // parsing /proc is not charged to this process's idle CPU.
    double x0 = ProcessCpuMs(server.pid());
    getrusage(RUSAGE_SELF, &r0);
    Clock::time_point i0 = Clock::now();
    RunLoop(dlg, [] { return false; }, idleSeconds * 1000);
    double wall = Ms(Clock::now() - i0);
    getrusage(RUSAGE_SELF, &r1);
    double x1 = ProcessCpuMs(server.pid());
    double cpu = CpuMs(r1) - CpuMs(r0);
    // A CPU time of 5 ms over 10000 ms of wall time prints as 0.05 %. The wakeups figure is the
    // sum of voluntary and involuntary context switches.
    std::printf("%-26s idle %.1f s: CPU %.2f ms (%.4f %% of wall), frames %d, X server CPU %.0f ms, wakeups %ld\n",
                run.name, wall / 1000.0, cpu, 100.0 * cpu / wall, frames - idleBefore, x1 - x0,
                (r1.ru_nvcsw - r0.ru_nvcsw) + (r1.ru_nivcsw - r0.ru_nivcsw));
  }
  // The screen closes while the server is still alive; the server object goes only when the
  // function returns.
  screen::Close();
  ResetWindowSystem();
  return true;
}

// A click's repaint (one box) against a full-frame repaint (the full-screen dialog hidden, then
// shown), on a full screen of the given size. The click's cost per frame comes back in *clickMs.
bool MeasureRepaints(const char* geometry, const char* name, double* clickMs) {
  screen_test::XvfbServer server;
  if (!StartDisplay(server, geometry)) return false;
  int frames = 0;
  HWND dlg = 0, box = 0;
  screen::ScreenOptions opts;
  opts.fullscreen = true;
  opts.onFramePresented = [&] {
    ++frames;
    PostMessageW(dlg, WM_NULL, 0, 0);  // the loop looks at the count again
  };
  if (!OpenScreen(opts)) return false;
  dlg = BuildPage(&box);
  RunLoop(dlg, [&] { return frames >= 1; }, 10000);
  RunLoop(dlg, [] { return false; }, 200);  // the map's exposure settles
  constexpr int kFrames = 200;
  // Alternating, so neither kind runs on caches the other warmed.
  double click = 0, full = 0;
  for (int round = 0; round < 2; ++round) {
    click += MsPerFrame(dlg, &frames, [&] { ClickControl(box); }, kFrames / 2);
    // Each call flips the visibility, so hiding and showing both count as frames. The 100 flips of
    // a round are an even number and leave the dialog visible again for the next round's clicks.
    full += MsPerFrame(dlg, &frames, [&] { ShowWindow(dlg, IsWindowVisible(dlg) ? SW_HIDE : SW_SHOW); }, kFrames / 2);
  }
  click /= 2;
  full /= 2;
  std::printf("%-26s repaint after a click %.3f ms, full-frame repaint %.3f ms: ratio %.3f\n", name, click, full,
              click / full);
  *clickMs = click;
  screen::Close();
  ResetWindowSystem();
  return true;
}

// The real setup dialog, as the program runs it: start to first frame, then idle with the dialog open.
bool MeasureSetupDialog(int idleSeconds, double* firstFrameMs) {
  screen_test::XvfbServer server;
  if (!StartDisplay(server, "800x480x24")) return false;
  // mkdtemp writes the generated name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/screen-bench-XXXXXX";
  std::string root = mkdtemp(tmpl);
  std::filesystem::create_directories(root + "/NandFlash");
  fs::SetDeviceRoot(root);
  res::RegisterResources();

  int frames = 0;
  Clock::time_point firstFrame{};
  screen::ScreenOptions opts;
  opts.fullscreen = true;
  opts.onFramePresented = [&] {
    // No message is posted here, unlike in the other measurements, because DoModal runs the loop
    // and nothing waits on the frame count.
    if (++frames == 1) firstFrame = Clock::now();
  };
  Clock::time_point start = Clock::now();
  if (!OpenScreen(opts)) return false;
  // One timer starts the idle measurement after a second of settling, another ends the run.
  int tfd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  itimerspec its{};
  // Counted from the same moment as the settling timer: with 10 idle seconds that one fires at 1 s
  // and this one at 11 s, leaving 10 s between them.
  its.it_value.tv_sec = 1 + idleSeconds;
  timerfd_settime(tfd, 0, &its, nullptr);
  rusage r0{}, r1{};
  int framesAtIdle = 0;
  Clock::time_point i0{};
  AddWaitSource(tfd, [&] {
    uint64_t n = 0;
    // The read consumes the expiration; a timerfd stays readable until then and would keep waking
    // the loop. EndDialog is what lets DoModal return.
    if (read(tfd, &n, sizeof n) > 0) EndDialog(FindWindowW(nullptr, u"FunSetup"), IDOK);
  });
  int settleFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  itimerspec settle{};
  settle.it_value.tv_sec = 1;
  timerfd_settime(settleFd, 0, &settle, nullptr);
  AddWaitSource(settleFd, [&] {
    uint64_t n = 0;
    if (read(settleFd, &n, sizeof n) > 0) {
      // Takes the starting readings from inside the modal loop, as DoModal does not return until
      // the dialog ends.
      getrusage(RUSAGE_SELF, &r0);
      framesAtIdle = frames;
      i0 = Clock::now();
    }
  });
  {
    CFunSetupDlg dlg;
    dlg.DoModal();
  }
  // Read after the dialog object is gone, so the CPU and wall figures include closing it.
  getrusage(RUSAGE_SELF, &r1);
  double wall = Ms(Clock::now() - i0);
  double cpu = CpuMs(r1) - CpuMs(r0);
  *firstFrameMs = Ms(firstFrame - start);
  std::printf("%-26s start to first frame %.1f ms\n", "setup dialog 800x480:", *firstFrameMs);
  std::printf("%-26s idle %.1f s: CPU %.2f ms (%.4f %% of wall), frames %d\n", "setup dialog 800x480:",
              wall / 1000.0, cpu, 100.0 * cpu / wall, frames - framesAtIdle);
  // The loop must forget both descriptors before they are closed, or it could poll a number that
  // is closed or already reused.
  RemoveWaitSource(tfd);
  RemoveWaitSource(settleFd);
  close(tfd);
  close(settleFd);
  screen::Close();
  ResetWindowSystem();
  std::filesystem::remove_all(root);
  return frames >= 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--version") {
    std::printf("screen_bench %s\n", kProgramVersion);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--help") {
    std::printf("usage: screen_bench [IDLE_SECONDS]\n"
                "start to first frame, idle CPU (default 10 s) and repaints on private Xvfb servers; the\n"
                "repaints as ratios: a click's against a full frame's, and at 1920x1080 against 800x480\n");
    return 0;
  }
  int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
  bool ok = Measure({true, "800x480x24", "fullscreen 800x480:"}, idleSeconds);
  // The call stands before "&& ok", so a failed measurement does not stop the later ones but still
  // makes the exit code 1. The 0 leaves out the idle part.
  ok = Measure({false, "1024x768x24", "desktop window 800x480:"}, 0) && ok;
  double dialogFirstFrame = 0;
  ok = MeasureSetupDialog(idleSeconds, &dialogFirstFrame) && ok;
  double small = 0, large = 0;
  ok = MeasureRepaints("800x480x24", "fullscreen 800x480:", &small) && ok;
  ok = MeasureRepaints("1920x1080x24", "fullscreen 1920x1080:", &large) && ok;
  // small stays 0 when the 800x480 run fails, and the ratio is then left out instead of dividing
  // by zero.
  if (small > 0) std::printf("%-26s a click's repaint at 1920x1080 against 800x480: ratio %.2f\n", "", large / small);
  return ok ? 0 : 1;
}
