// Starts one program the same way for either side of the comparison and measures it from outside:
//   frame-probe exit -- PROGRAM ARGS...             wall time to exit, peak RSS
//   frame-probe marker TEXT -- PROGRAM ARGS...      wall time until TEXT appears on its stdout/stderr
//   frame-probe screen OPTIONS -- PROGRAM ARGS...   on $DISPLAY: first frame read back, memory, idle
//                                                   CPU, click-to-repaint
// Prints one line of key=value figures (milliseconds, KiB); exit status 1 and a reason on failure.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/peer-qt/child_process.h"
#include "bench/peer-qt/x_screen.h"
#include "platform/base/version.h"
#include "tests/support/png_image.h"

using Clock = std::chrono::steady_clock;

namespace {

using probe::Child;
using probe::Rect;

// Filled by main from the command line. timeoutMs has no option and limits the wait for the first
// frame; clicks have limits of their own in RunScreen.
struct ScreenOptions {
  std::string expect;        // the program's own screenshot: what its first frame must show
  std::vector<Rect> watch;   // polled until they match `expect`; then the whole screen is checked
  double idleSeconds = 0;
  Rect clickA, clickB;       // two check boxes clicked in turn
  int clicks = 0;
  int timeoutMs = 20000;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// std::exit does not unwind the caller, and it does not end the child. Code that has a running
// child must call probe::Stop first.
[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "frame-probe: %s\n", why.c_str());
  std::exit(1);
}

// Callers get a running child or do not return, so they need not test the pid.
Child Start(char** argv, bool capture) {
  Child c = probe::Spawn(argv, capture);
  if (c.pid < 0) Die(std::string("cannot start ") + argv[0] + ": " + std::strerror(errno));
  return c;
}

// The clock starts before the fork, so the figure includes fork, exec and the wait for the end. A
// non-zero status gives no figure at all.
int RunExit(char** argv) {
  Clock::time_point t0 = Clock::now();
  Child c = Start(argv, false);
  rusage u{};
  int rc = probe::Reap(c, &u);
  double ms = Ms(Clock::now() - t0);
  if (rc != 0) Die(std::string(argv[0]) + " exited with status " + std::to_string(rc));
  std::printf("ms=%.2f hwm_kb=%ld\n", ms, u.ru_maxrss);
  return 0;
}

int RunMarker(const std::string& marker, char** argv) {
  Clock::time_point t0 = Clock::now();
  Child c = Start(argv, true);
  std::string seen;
  char buf[4096];
  for (;;) {
    pollfd p{c.out, POLLIN, 0};
    // The 20 s cover the whole wait: the rest is worked out anew each turn, so a program that
    // keeps printing other text cannot stretch it.
    int left = 20000 - static_cast<int>(Ms(Clock::now() - t0));
    if (left <= 0 || poll(&p, 1, left) <= 0) {
      probe::Stop(c);
      Die(std::string(argv[0]) + " did not print \"" + marker + "\" within 20 s");
    }
    ssize_t n = read(c.out, buf, sizeof buf);
    // 0 is the end of the pipe, a negative value a read error; both end the wait.
    if (n <= 0) {
      probe::Stop(c);
      Die(std::string(argv[0]) + " ended before printing \"" + marker + "\"");
    }
    // Everything read is kept, because the marker may be split between two reads.
    seen.append(buf, static_cast<size_t>(n));
    if (seen.find(marker) != std::string::npos) break;
  }
  double ms = Ms(Clock::now() - t0);
  // Read before Stop: the /proc entry is gone once the child has been reaped. The time was taken
  // earlier still, so this lookup is not in it.
  long hwm = probe::StatusKb(c.pid, "VmHWM:");
  probe::Stop(c);
  std::printf("ms=%.2f hwm_kb=%ld\n", ms, hwm);
  return 0;
}

// Pixels of `px` (read from rectangle r) that differ from the expected image by more than a shade.
int Differing(const test_support::RgbImage& expect, const Rect& r, const std::vector<std::uint32_t>& px) {
  // A failed read gives an empty vector, which counts as every pixel differing and so cannot pass
  // for a match.
  if (px.size() != static_cast<size_t>(r.w) * static_cast<size_t>(r.h)) return r.w * r.h;
  int n = 0;
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      const std::uint8_t* e = expect.At(r.x + x, r.y + y);
      std::uint32_t a = px[static_cast<size_t>(y) * static_cast<size_t>(r.w) + static_cast<size_t>(x)];
      // The largest of the three channel differences decides. Grey 100 against 124 still counts as
      // equal, against 125 it does not.
      int d = std::max({std::abs(e[0] - static_cast<int>((a >> 16) & 0xFF)),
                        std::abs(e[1] - static_cast<int>((a >> 8) & 0xFF)),
                        std::abs(e[2] - static_cast<int>(a & 0xFF))});
      if (d > 24) ++n;
    }
  return n;
}

// An exact comparison, unlike Differing, since both sides were read from the same screen. Vectors
// of different size count as wholly changed.
int Changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size()) return static_cast<int>(std::max(a.size(), b.size()));
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Waits until the rectangle differs from `before` in more than a few pixels; milliseconds, or -1.
double WaitForChange(probe::XScreen& s, const Rect& r, const std::vector<std::uint32_t>& before, Clock::time_point t0,
                     int timeoutMs) {
  for (;;) {
    // The screen is read before the limit is checked, so there is at least one look. Exactly 4
    // changed pixels are not yet a change. The time runs from the caller's t0, not from entry
    // here.
    if (Changed(s.Read(r), before) > 4) return Ms(Clock::now() - t0);
    if (Ms(Clock::now() - t0) > timeoutMs) return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// Takes a copy, so the caller's order survives the sort. With an even count it is the upper of the
// middle two: 1, 2, 3, 4 gives 3. An empty list gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The picture is decoded, the display opened and the pointer parked before the clock starts, so
// none of that is in the figures. The sizes must agree because Differing indexes the picture with
// screen coordinates.
int RunScreen(const ScreenOptions& o, char** argv) {
  test_support::RgbImage expect = test_support::ReadPng(o.expect);
  if (expect.Empty()) Die("cannot read " + o.expect);
  probe::XScreen s;
  if (!s.Open()) Die("cannot open the display $DISPLAY");
  if (s.Width() != expect.width || s.Height() != expect.height)
    Die(o.expect + " is not the size of the screen");
  const Rect all{0, 0, expect.width, expect.height};
  // Far from any control, so the pointer's position changes nothing before the first click.
  s.Press(expect.width - 1, 0, false);

  Clock::time_point t0 = Clock::now();
  Child c = Start(argv, false);
  double firstMs = -1, mappedMs = -1;
  int wholeDiff = 0;
  while (firstMs < 0) {
    if (mappedMs < 0 && s.AnyWindowMapped()) mappedMs = Ms(Clock::now() - t0);
    bool watched = true;
    // Half a percent may differ, rounded down: 1 pixel of a 20 x 10 rectangle, none in one under
    // 200 pixels. After the first mismatch the remaining rectangles are not read, which keeps the
    // polling quick.
    for (const Rect& r : o.watch) watched = watched && Differing(expect, r, s.Read(r)) <= r.w * r.h / 200;
    if (watched) {
      // Taken before the large read of the whole screen, so that its cost does not count as the
      // program's.
      double at = Ms(Clock::now() - t0);
      wholeDiff = Differing(expect, all, s.Read(all));
      // One pixel in a thousand may differ, 384 at 800 x 480. If more do, polling goes on and a
      // later pass sets the time.
      if (wholeDiff <= all.w * all.h / 1000) firstMs = at;
    }
    if (firstMs < 0 && Ms(Clock::now() - t0) > o.timeoutMs) {
      probe::Stop(c);
      Die(std::string(argv[0]) + ": no first frame like " + o.expect + " within the limit (" +
          std::to_string(wholeDiff) + " pixels differ)");
    }
    if (firstMs < 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (mappedMs < 0) mappedMs = firstMs;  // mapped and drawn between two polls
  // No newline yet: the parts below add to the same output line, which ends after the clicks.
  std::printf("first_ms=%.2f mapped_ms=%.2f map_to_first_ms=%.2f first_diff_px=%d", firstMs, mappedMs,
              firstMs - mappedMs, wholeDiff);

  if (o.idleSeconds > 0) {
    // Half a second for start-up work to die down before the first sample.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    probe::CpuUse cpu0 = probe::ProcessCpu(c.pid);
    Clock::time_point i0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(o.idleSeconds));
    // The sleep may overrun, so the real span is measured and printed beside the CPU figure.
    double wall = Ms(Clock::now() - i0);
    probe::CpuUse cpu1 = probe::ProcessCpu(c.pid);
    std::printf(" idle_cpu_ms=%.3f idle_wakeups=%ld idle_wall_ms=%.0f", (cpu1.ns - cpu0.ns) / 1e6,
                cpu1.switches - cpu0.switches, wall);
  }
  std::printf(" hwm_kb=%ld", probe::StatusKb(c.pid, "VmHWM:"));

  std::vector<double> repaints;
  for (int i = 0; i < o.clicks; ++i) {
    // Click 0 goes to B, click 1 to A, and so on.
    const Rect& r = i % 2 ? o.clickA : o.clickB;
    const int cx = r.x + 6, cy = r.y + r.h / 2;  // on the box itself
    std::vector<std::uint32_t> before = s.Read(r);
    // The press draws the box pushed in; the release toggles it. Only the release is timed.
    s.Press(cx, cy, true);
    // The result is not used: a press that shows no change within 300 ms is no failure. The 20 ms
    // after it let the pushed-in drawing finish.
    WaitForChange(s, r, before, Clock::now(), 300);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The release is compared with the pressed picture. Compared with `before`, the pushed-in box
    // would already count as a change.
    std::vector<std::uint32_t> pressed = s.Read(r);
    Clock::time_point r0 = Clock::now();
    s.Press(cx, cy, false);
    double ms = WaitForChange(s, r, pressed, r0, 3000);
    if (ms < 0) {
      probe::Stop(c);
      Die(std::string(argv[0]) + ": a click was not repainted within 3 s");
    }
    repaints.push_back(ms);
    // Lets the drawing settle before the next round reads its `before`.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  if (!repaints.empty()) std::printf(" click_ms=%.3f", Median(repaints));
  std::printf("\n");
  rusage u{};
  // The result of Reap is ignored here: a program ended by SIGTERM reports 128 + 15 = 143, which
  // is expected.
  kill(c.pid, SIGTERM);
  probe::Reap(c, &u);
  return 0;
}

// How far two screenshots part: the share of pixels that differ by more than a shade, and the
// same in a coarse grid (a glyph drawn a pixel aside counts there only when its cell changes).
int RunCompare(const std::string& a, const std::string& b) {
  test_support::RgbImage x = test_support::ReadPng(a), y = test_support::ReadPng(b);
  if (x.Empty() || y.Empty()) Die("cannot read " + (x.Empty() ? a : b));
  if (x.width != y.width || x.height != y.height) Die(a + " and " + b + " differ in size");
  constexpr int kCell = 8;
  // Rounded up, so a partial cell at the right or bottom edge counts: 800 pixels make 100 columns,
  // 801 make 101.
  const int cols = (x.width + kCell - 1) / kCell, rows = (x.height + kCell - 1) / kCell;
  std::vector<long> inkX(static_cast<size_t>(cols * rows)), inkY(inkX.size());
  int differing = 0;
  for (int j = 0; j < x.height; ++j)
    for (int i = 0; i < x.width; ++i) {
      const std::uint8_t *p = x.At(i, j), *q = y.At(i, j);
      int d = std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
      differing += d > 24;
      const size_t cell = static_cast<size_t>((j / kCell) * cols + i / kCell);
      // Ink is the distance from white summed over the channels: 0 for white, 765 for black.
      inkX[cell] += 255 * 3 - p[0] - p[1] - p[2];
      inkY[cell] += 255 * 3 - q[0] - q[1] - q[2];
    }
  int cellsDiffering = 0;
  // The limit is 765 * 64 / 8 = 6120, the ink of eight black pixels. A glyph moved within its cell
  // keeps its sum and is not counted. Partial edge cells have the same limit.
  for (size_t c = 0; c < inkX.size(); ++c)
    cellsDiffering += std::abs(inkX[c] - inkY[c]) > 255 * 3 * kCell * kCell / 8;
  std::printf("differing_px=%d of=%d differing_cells=%d cells=%d\n", differing, x.width * x.height, cellsDiffering,
              cols * rows);
  return 0;
}

// Checks that four numbers are there, not that they lie on the screen.
bool ParseRect(const char* s, Rect* r) { return std::sscanf(s, "%d,%d,%d,%d", &r->x, &r->y, &r->w, &r->h) == 4; }

const char kHelp[] =
    "usage: frame-probe exit -- PROGRAM ARGS...\n"
    "       frame-probe marker TEXT -- PROGRAM ARGS...\n"
    "       frame-probe compare A.png B.png\n"
    "       frame-probe screen --expect PNG --watch X,Y,W,H... [--idle S] [--clicks N --click-a X,Y,W,H\n"
    "                   --click-b X,Y,W,H] -- PROGRAM ARGS...\n"
    "Starts PROGRAM (fork and exec, output to /dev/null unless a marker is awaited) and prints figures:\n"
    "  compare how far two screenshots part: pixels and 8 x 8 cells whose ink differs by an eighth\n"
    "  exit    ms (start to exit), hwm_kb (peak resident memory)\n"
    "  marker  ms (start until TEXT is on its stdout or stderr), hwm_kb, then stops it with SIGTERM\n"
    "  screen  on $DISPLAY: first_ms (start until the watched rectangles and then the whole screen\n"
    "          read back as in PNG), mapped_ms (start until a top-level window is viewable),\n"
    "          map_to_first_ms, idle_cpu_ms and idle_wakeups over S seconds, hwm_kb, click_ms (median,\n"
    "          release of a click on a box until its repaint is read back; boxes A and B in turn)\n";

}  // namespace

int main(int argc, char** argv) {
  // Asked for, the help goes to stdout with status 0; with no arguments it goes to stderr with
  // status 2.
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "--version")) {
    if (argc >= 2 && !std::strcmp(argv[1], "--version"))
      std::printf("frame-probe %s\n", kProgramVersion);
    else
      std::fputs(kHelp, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  signal(SIGPIPE, SIG_IGN);
  std::string mode = argv[1];
  // Handled before the option loop, as this mode starts no program and has no "--".
  if (mode == "compare") {
    if (argc != 4) Die("compare takes two PNG files");
    return RunCompare(argv[2], argv[3]);
  }
  int i = 2;
  std::string marker;
  ScreenOptions so;
  // Stops at the first "--"; what follows belongs to the program, even if it looks like an option
  // of ours.
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    // Tested before the options, so the marker text may itself begin with dashes.
    if (mode == "marker" && marker.empty()) {
      marker = a;
    } else if (a == "--expect" && hasValue) {
      so.expect = argv[++i];
    } else if (a == "--watch" && hasValue) {
      Rect r;
      if (!ParseRect(argv[++i], &r)) Die("--watch takes X,Y,W,H");
      so.watch.push_back(r);
    } else if (a == "--idle" && hasValue) {
      so.idleSeconds = std::atof(argv[++i]);
    } else if (a == "--clicks" && hasValue) {
      so.clicks = std::atoi(argv[++i]);
    } else if ((a == "--click-a" || a == "--click-b") && hasValue) {
      if (!ParseRect(argv[++i], a == "--click-a" ? &so.clickA : &so.clickB)) Die(a + " takes X,Y,W,H");
    } else {
      Die("unknown option " + a + " (see --help)");
    }
  }
  // Covers both a command line without "--" (i == argc) and one that ends with it (i == argc - 1).
  if (i + 1 >= argc) Die("no program after -- (see --help)");
  // argv ends with a null pointer, so its tail is already a complete argument vector for exec.
  char** program = argv + i + 1;
  if (mode == "exit") return RunExit(program);
  if (mode == "marker" && !marker.empty()) return RunMarker(marker, program);
  if (mode == "screen" && !so.expect.empty()) return RunScreen(so, program);
  Die("unknown mode or missing option (see --help)");
}
