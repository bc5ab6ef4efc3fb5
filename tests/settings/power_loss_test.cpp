// Power cuts at every call of Save and of Load's repairs (see power_loss.h).
#include "tests/settings/power_loss.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace settings_test {
namespace {

// Each start state and operation on its own, so a failure names both.
struct Run {
  const StartState* start;
  Operation op;
};

std::vector<Run> DurableRuns() {
  std::vector<Run> runs;
  for (const StartState& start : PowerLossStartStates())
    for (Operation op : {Operation::Load, Operation::Save}) runs.push_back({&start, op});
  return runs;
}

void PrintTo(const Run& r, std::ostream* os) { *os << NameOf(r.op) << " from " << r.start->name; }

class PowerLoss : public ::testing::TestWithParam<Run> {};

TEST_P(PowerLoss, DurableSaveAndRepairsNeverLoseTheRecord) {
  const Outcome o = CutEverywhere(*GetParam().start, GetParam().op);
  EXPECT_GT(o.cutPoints, 1u) << "the operation made no calls to cut";
  EXPECT_EQ(o.lost, 0u) << "calls: " << o.calls;
  for (const std::string& f : o.failures) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(AllStarts, PowerLoss, ::testing::ValuesIn(DurableRuns()), [](const auto& p) {
  std::string name = std::string(NameOf(p.param.op)) + "_from_" + p.param.start->name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

TEST(PowerLossHarness, CatchesTheTruncateInPlaceSave) {
  size_t lost = 0;
  for (const StartState& start : PowerLossStartStates())
    lost += CutEverywhere(start, Operation::TruncateInPlaceSave).lost;
  EXPECT_GT(lost, 0u);
}

}  // namespace
}  // namespace settings_test
