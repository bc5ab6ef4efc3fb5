// How much ground the power-cut harness covers: for each start state and
// operation, the cut points, the disk states they leave and how many of those
// lose the record. The tests in tests/settings assert the same runs; this only
// reports them, with the truncate-in-place save beside the real one.
#include "tests/settings/power_loss.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using settings_test::Operation;
using settings_test::Outcome;

void Report(const char* title, const std::vector<std::pair<std::string, Outcome>>& rows) {
  std::printf("%s\n", title);
  size_t cuts = 0, states = 0, lost = 0;
  for (const auto& [name, o] : rows) {
    std::printf("  %-40s cut points %3zu  crash states %5zu  lost %zu\n", name.c_str(), o.cutPoints, o.crashStates,
                o.lost);
    std::printf("    calls cut after: %s\n", o.calls.c_str());
    cuts += o.cutPoints;
    states += o.crashStates;
    lost += o.lost;
  }
  std::printf("  total: cut points %zu, crash states %zu, records lost %zu\n", cuts, states, lost);
}

std::vector<std::pair<std::string, Outcome>> Runs(std::initializer_list<Operation> ops) {
  std::vector<std::pair<std::string, Outcome>> rows;
  for (const auto& start : settings_test::PowerLossStartStates())
    for (Operation op : ops)
      rows.emplace_back(std::string(settings_test::NameOf(op)) + " from " + start.name,
                        settings_test::CutEverywhere(start, op));
  return rows;
}

}  // namespace

int main() {
  Report("power cuts, durable replace:", Runs({Operation::Load, Operation::Save}));
  Report("power cuts, truncate-in-place save:", Runs({Operation::TruncateInPlaceSave}));
  return 0;
}
