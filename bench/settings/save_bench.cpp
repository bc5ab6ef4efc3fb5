// Save against the least any durable save of both copies must do: two 86-byte
// files written to a temporary, flushed, renamed and the folder flushed. Both
// run in turn in the same process on the same folder; only the ratio means
// anything across machines.
#include "bench/settings/bench_args.h"
#include "platform/fs/device_path.h"
#include "settings/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Sorts its own copy, so the caller's rounds keep their order. An even count yields the upper
// middle value, the third of four. The list must not be empty, which holds because ParseBenchArgs
// keeps rounds at 1 or more.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  BenchArgs defaults;
  // These replace the shared defaults of 5 and 20; options on the command line still override
  // them.
  defaults.rounds = 7;
  defaults.perRound = 40;
  const std::optional<BenchArgs> args = ParseBenchArgs(argc, argv, "settings_save_bench", defaults, &exitCode);
  if (!args) return exitCode;
  const int rounds = args->rounds, perRound = args->perRound;
  const std::string root = MakeBenchRoot(args->base, "settings-bench");
  if (root.empty()) return 1;
  const std::string folder = root + "/NandFlash/VAQFuns";
  // Set before the store is used, so that Save works in the scratch folder, beside the floor's
  // files.
  fs::SetDeviceRoot(root);

  CSettingsFile store;
  unsigned char record[SETTINGS_RECORD_SIZE];
  std::memset(record, 1, sizeof record);

  std::vector<double> saveUs, floorUs, ratios;
  bool failed = false;
  for (int r = 0; r < rounds && !failed; ++r) {
    auto t0 = Clock::now();
    for (int i = 0; i < perRound; ++i) {
      // Alternates between 0 and 1 so that consecutive saves in a round differ. The floor's first
      // byte alternates likewise.
      store.SetOption(0, static_cast<UINT>(i & 1));
      // A failure sticks: the round runs to its end, then the outer loop stops.
      failed |= !store.Save();
    }
    auto t1 = Clock::now();
    for (int i = 0; i < perRound; ++i) {
      record[0] = static_cast<unsigned char>(i & 1);
      failed |= !FloorWrite(folder, "Floor.ini", record, sizeof record) ||
                !FloorWrite(folder, "Floor.ini.bak", record, sizeof record);
    }
    auto t2 = Clock::now();
    const double s = std::chrono::duration<double, std::micro>(t1 - t0).count() / perRound;
    const double f = std::chrono::duration<double, std::micro>(t2 - t1).count() / perRound;
    saveUs.push_back(s);
    floorUs.push_back(f);
    // Each ratio pairs two timings taken back to back, so a slow spell of the disk tends to hit
    // both. The median of these need not equal the ratio of the two medians.
    ratios.push_back(s / f);
  }
  // Removed before the failure check, so the scratch folder goes on both ways out.
  std::filesystem::remove_all(root);
  if (failed) {
    std::fprintf(stderr, "a write failed in %s\n", args->base.c_str());
    return 1;
  }
  std::printf("folder %s, %d rounds of %d\n", args->base.c_str(), rounds, perRound);
  std::printf("Save                 median %9.1f us/op\n", Median(saveUs));
  std::printf("floor (2 x durable)  median %9.1f us/op\n", Median(floorUs));
  std::printf("ratio Save / floor   median %9.2f  (range %.2f .. %.2f)\n", Median(ratios),
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
  return 0;
}
