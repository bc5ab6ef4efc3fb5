// What a dialog's start-up costs as the bus fills: join, look up the MCU window, post the six start-up
// queries, one sent round trip to the real stand-in; with 0, 10, 100 and 1,000 other name holders in
// the window namespace (name_holder), and with one holder that never answers, each as the ratio to
// the run with none.
//
//   bus_growth_bench [--runs N]
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mcu/mcu_protocol.h"
#include "platform/bus/bus.h"
#include "platform/bus/trust.h"
#include "platform/dbg/dbg.h"
#include "platform/win/win.h"
#include "tests/support/private_bus.h"

namespace {

using Clock = std::chrono::steady_clock;

// Three spans from one StartUp call, in microseconds. The round trip is the tail of startUs, not
// an addition to it; the broadcast begins where startUs ends.
struct Times {
  double startUs;      // join to the answered send
  double roundTripUs;  // the send alone
  double broadcastUs;  // the sent start broadcast after it, which must hear from every process
};

// The result is in microseconds: a duration of 2 ms comes back as 2000.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

bool Drain(int ms) {
  auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) {
    MSG m;
    while (PeekMessageW(&m)) DispatchMessageW(&m);
    bus::Pump(1);
  }
  return true;
}

// One start-up as the dialog does it; false when a step failed.
bool StartUp(const std::string& address, Times* t) {
  auto t0 = Clock::now();
  if (!bus::ConnectTo(address)) return false;
  HWND dialog = CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, u"", 0, 0, 0, 0, 0, 0,
                                [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); });
  // A failed lookup leaves ok false, which skips the posts and the send below; the window and the
  // connection are still let go at the end, so the caller can simply try again.
  HWND mcu = FindWindowW(nullptr, MCU_WINDOW_NAME);
  bool ok = mcu != 0;
  for (WPARAM item = 0; ok && item < 6; ++item) ok = PostMessageW(mcu, MSG_MCUSET, item, MCU_QUERY);
  // Posting does not wait for answers, so the clock for the single round trip starts after the six
  // posts.
  auto t1 = Clock::now();
  LRESULT result = 0;
  ok = ok && SendMessageTimeoutW(mcu, MSG_MCUSET, MCU_ITEM_TUNER, MCU_QUERY, SMTO_NORMAL, 0, &result) != 0;
  auto t2 = Clock::now();
  // Sent after t2 is taken, so that its cost stays out of startUs.
  SendMessageW(HWND_BROADCAST, MSG_SETUP_STARTED, SETUP_STARTED_WPARAM, SETUP_STARTED_LPARAM);
  t->startUs = Ms(t2 - t0);
  t->roundTripUs = Ms(t2 - t1);
  t->broadcastUs = Ms(Clock::now() - t2);
  DestroyWindow(dialog);
  bus::Disconnect();
  return ok;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // With the default 41 runs this is index 20, the true middle; an even count gives the upper of
  // the two middle values. v must not be empty, which main ensures by allowing no fewer than one
  // run.
  return v[v.size() / 2];
}

bool Measure(const std::string& address, int runs, Times* median) {
  std::vector<double> start, trip, cast;
  for (int i = 0; i < runs; ++i) {
    Times t{};
    if (!StartUp(address, &t)) return false;
    start.push_back(t.startUs);
    trip.push_back(t.roundTripUs);
    cast.push_back(t.broadcastUs);
    // Let the daemon and the others finish with our leaving before the next run.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  *median = {Median(start), Median(trip), Median(cast)};
  return true;
}

std::unique_ptr<bustest::Child> StartHolders(const std::string& address, int count, bool silent) {
  std::vector<std::string> argv{NAME_HOLDER, "--count", std::to_string(count)};
  if (silent) argv.push_back("--silent");
  auto c = bustest::Child::Start(argv, address);
  // name_holder prints ready only after all its connections have joined and taken their names, so
  // a measurement that follows finds the bus filled.
  if (!c || c->ReadLine(60000).rfind("ready", 0) != 0) return nullptr;
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    std::printf("usage: bus_growth_bench [--runs N]\n"
                "start-up and one MCU round trip with 0 to 1,000 other processes on a private bus, as ratios\n");
    return 0;
  }
  int runs = 41;
  // atoi gives 0 for text that is no number; max turns that into one run.
  if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) runs = std::max(1, std::atoi(argv[2]));
  dbg::SetSink([](const std::u16string&) {});
  std::string error;
  auto daemon = bustest::PrivateBus::Start(&error);
  if (!daemon) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string address = daemon->Address();
  std::string root = std::filesystem::temp_directory_path() / ("bus-growth-" + std::to_string(getpid()));
  auto mcu = bustest::Child::Start({MCU_TRANSFER, "--root", root}, address);
  bus::AcceptFromOutside(mcu::kMessagesFromOutside);
  bus::TrustTitleOnlyFrom(MCU_WINDOW_NAME, mcu::kMcuReservedBusName);
  bool up = false;
  for (int i = 0; i < 100 && !up; ++i) {
    Times t{};
    up = StartUp(address, &t);
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!up) {
    std::fprintf(stderr, "the stand-in did not come up\n");
    return 1;
  }

  struct Row {
    std::string what;
    Times t;
  };
  std::vector<Row> rows;
  auto measure = [&](const std::string& what) {
    Times t{};
    if (!Measure(address, runs, &t)) {
      std::fprintf(stderr, "a start-up failed (%s)\n", what.c_str());
      std::exit(1);
    }
    rows.push_back({what, t});
  };
  measure("0 others");
  {
    auto silent = StartHolders(address, 1, true);
    if (!silent) return 1;
    measure("1 silent holder");
  }
  std::vector<std::unique_ptr<bustest::Child>> holders;
  int held = 0;
  for (int target : {10, 100, 1000}) {
    while (held < target) {
      // Batches add to the holders already there: 10, then 90 to reach 100, then nine of 100 to
      // reach 1,000. Each batch is one name_holder process with that many connections.
      int n = std::min(100, target - held);
      auto c = StartHolders(address, n, false);
      if (!c) {
        std::fprintf(stderr, "name holders did not come up\n");
        return 1;
      }
      holders.push_back(std::move(c));
      held += n;
    }
    Drain(200);
    measure(std::to_string(target) + " others");
  }
  holders.clear();
  Drain(300);
  // A second run without holders: ratios away from 1 here show a drift that the number of holders
  // present does not explain.
  measure("0 others, again");

  std::printf("start-up to an initialised dialog on a private bus (join, FindWindowW of the MCU, six posted\n"
              "queries, one sent round trip to mcu-transfer), median of %d runs\n", runs);
  std::printf("  %-18s %12s %6s %14s %6s %16s\n", "name holders", "start-up us", "ratio", "round trip us", "ratio",
              "sent broadcast us");
  // Row 0 is the base, so its ratios print as 1.00; a start-up of 3000 us against a base of 2000
  // us prints 1.50.
  for (const Row& r : rows)
    std::printf("  %-18s %12.1f %6.2f %14.1f %6.2f %16.1f\n", r.what.c_str(), r.t.startUs,
                r.t.startUs / rows[0].t.startUs, r.t.roundTripUs, r.t.roundTripUs / rows[0].t.roundTripUs,
                r.t.broadcastUs);
  std::printf("the sent start broadcast is not part of the start-up above: it asks every process by design\n");
  mcu->Signal(SIGTERM);
  mcu->Wait(3000);
  std::filesystem::remove_all(root);
  return 0;
}
