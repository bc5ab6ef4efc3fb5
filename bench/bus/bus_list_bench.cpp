// What a peer's long window list costs this process, in this process's CPU time (the peer building
// its answer and the daemon copying it are theirs): a lookup of its title, and a re-list after its
// WindowsChanged, with lists of 16, 1,024, 20,000 and 200,000 windows (list_peer), each as the ratio
// to the list of 16. Past the bound of what is read (1,024 entries) only sd-bus's receiving of the
// longer message remains.
//
//   bus_list_bench [--runs N]
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bus/bus.h"
#include "platform/dbg/dbg.h"
#include "platform/win/win.h"
#include "tests/support/private_bus.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU time this process has used, in microseconds.
double CpuUs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Cost {
  double lookupUs, relistUs;
};

// Runs the loop until pred() or five seconds have passed.
bool PumpUntil(const std::function<bool()>& pred) {
  for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
    MSG m;
    while (PeekMessageW(&m)) DispatchMessageW(&m);
    if (pred()) return true;
    bus::Pump(1);
  }
  return false;
}

bool Measure(unsigned windows, int runs, Cost* cost) {
  std::string error;
  auto daemon = bustest::PrivateBus::Start(&error);
  if (!daemon || !bus::ConnectTo(daemon->Address())) return false;
  // Announces a change every 50 ms; each is one re-list of its whole (rotating) list here.
  auto peer = bustest::Child::Start({LIST_PEER, "--list", "Listed", std::to_string(windows), "--rotate", "--every", "50"},
                                    daemon->Address());
  if (!peer || peer->ReadLine(5000).rfind("ready ", 0) != 0) return false;
  int changes = 0;
  HWND watcher = CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, u"", 0, 0, 0, 0, 0, 0,
                                 [&changes](HWND h, UINT m, WPARAM w, LPARAM l) {
                                   if (m == WM_REMOTEWINDOWSCHANGED) ++changes;
                                   return DefWindowProcW(h, m, w, l);
                                 });
  std::vector<double> lookups, relists;
  for (int i = 0; i < runs; ++i) {
    double t0 = CpuUs();
    if (!FindWindowW(nullptr, u"Listed")) return false;
    lookups.push_back(CpuUs() - t0);
    // Three changes, each read again; what the process spent meanwhile, idle waiting aside.
    const int before = changes;
    double t1 = CpuUs();
    if (!PumpUntil([&] { return changes >= before + 3; })) return false;
    relists.push_back((CpuUs() - t1) / 3);
  }
  cost->lookupUs = Median(lookups);
  cost->relistUs = Median(relists);
  DestroyWindow(watcher);
  bus::Disconnect();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    std::printf("usage: bus_list_bench [--runs N]\n"
                "a lookup and a re-list against a peer listing 16 to 200,000 windows, in CPU time, as ratios\n");
    return 0;
  }
  int runs = 15;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  signal(SIGPIPE, SIG_IGN);
  dbg::SetSink([](const std::u16string&) {});
  bus::SetSendTimeoutMs(3000);
  const unsigned sizes[] = {16, 1024, 20000, 200000};
  Cost base{};
  std::printf("%-10s %14s %8s %15s %8s\n", "windows", "lookup cpu us", "ratio", "re-list cpu us", "ratio");
  for (unsigned n : sizes) {
    Cost c{};
    if (!Measure(n, runs, &c)) {
      std::fprintf(stderr, "bus_list_bench: the run with %u windows failed\n", n);
      return 1;
    }
    if (n == sizes[0]) base = c;
    std::printf("%-10u %14.0f %8.2f %15.0f %8.2f\n", n, c.lookupUs, c.lookupUs / base.lookupUs, c.relistUs,
                c.relistUs / base.relistUs);
  }
  return 0;
}
