// One Apply's exchange, driven by the events the dialog feeds it: its sends, the save, and the
// MCU's replies during the sends and after them.
#include "setupdlg/apply_exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mcu/mcu_protocol.h"
#include "tests/support/table_case.h"

namespace {

using Status = ApplyExchange::Status;
using Finding = ApplyExchange::Finding;
using Send = ApplyExchange::Send;

const char* Name(Status s) {
  switch (s) {
    case Status::Applying: return "applying";
    case Status::Saved: return "saved";
    case Status::TunerMatched: return "tuner matched";
    case Status::TunerFailed: return "tuner failed";
    case Status::SaveFailed: return "save failed";
    case Status::McuSilent: return "mcu silent";
  }
  return "?";
}

// One event of the exchange.
struct Event {
  enum Kind { Found, Missing, Apply, Handled, Unhandled, Save, SaveFails, Reply } kind;
  WPARAM item = 0;
  LPARAM value = 0;
  bool boxTicked = false;
  std::vector<Event> inside = {};  // replies from inside the send's handler
};
Event Found() { return {Event::Found}; }
Event Apply() { return {Event::Apply}; }
Event Handled(std::vector<Event> inside = {}) { return {Event::Handled, 0, 0, false, std::move(inside)}; }
Event Unhandled() { return {Event::Unhandled}; }
Event Save() { return {Event::Save}; }
Event SaveFails() { return {Event::SaveFails}; }
Event Reply(WPARAM item, LPARAM value, bool boxTicked = false) { return {Event::Reply, item, value, boxTicked}; }

const Send kTuner1{MCU_ITEM_TUNER, 1};
const Send kEncoder0{MCU_ITEM_PANEL_KEYS, 0};
const Send kRear1{MCU_ITEM_REAR, 1};

// Runs the events; each Apply plans `plan`, and each Handled/Unhandled ends the next send.
// Answers the status line as the dialog would show it after the last event, and what went out.
struct Outcome {
  Status status = Status::Applying;
  std::vector<std::string> trace;  // "send I,V", "skip I,V"
};
Outcome Drive(const std::vector<Send>& plan, const std::vector<Event>& events) {
  ApplyExchange x;
  Outcome out;
  auto reply = [&](const Event& e) {
    if (std::optional<Status> st = x.Reply(e.item, e.value, e.boxTicked)) out.status = *st;
  };
  auto send = [&](bool handled, const std::vector<Event>& inside) {
    std::optional<ApplyExchange::Step> step;
    while ((step = x.NextSend()) && step->skip)
      out.trace.push_back("skip " + std::to_string(step->send.item) + "," + std::to_string(step->send.value));
    ASSERT_TRUE(step) << "no send left to end";
    out.trace.push_back("send " + std::to_string(step->send.item) + "," + std::to_string(step->send.value));
    for (const Event& r : inside) reply(r);
    x.SendEnded(handled);
  };
  for (const Event& e : events) {
    switch (e.kind) {
      case Event::Found: x.WindowFound(); break;
      case Event::Missing: x.WindowMissing(); break;
      case Event::Apply:
        out.status = x.Begin();
        x.Plan(plan);
        break;
      case Event::Handled: send(true, e.inside); break;
      case Event::Unhandled: send(false, e.inside); break;
      case Event::Save:
      case Event::SaveFails:
        while (std::optional<ApplyExchange::Step> step = x.NextSend()) {
          EXPECT_TRUE(step->skip) << "a send was never ended";
          out.trace.push_back("skip " + std::to_string(step->send.item) + "," + std::to_string(step->send.value));
        }
        out.status = x.SaveEnded(e.kind == Event::Save);
        break;
      case Event::Reply: reply(e); break;
    }
  }
  return out;
}

struct StatusCase {
  const char* name;
  std::vector<Send> plan;
  std::vector<Event> events;
  Status status;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class ApplyStatusOfEvents : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ApplyStatusOfEvents, IsTheStrongestFindingThatHolds) {
  const StatusCase& c = GetParam();
  Outcome out = Drive(c.plan, c.events);
  EXPECT_STREQ(Name(out.status), Name(c.status)) << ::testing::PrintToString(out.trace);
}

const Event kAnswered = Reply(MCU_ITEM_FM_SENS, 10);

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyStatusOfEvents,
    ::testing::Values(
        StatusCase{"answered window, every send handled", {kTuner1, kRear1},
                   {Found(), kAnswered, Apply(), Handled(), Handled(), Save()}, Status::Saved},
        StatusCase{"no window", {kTuner1, kRear1}, {Apply(), Save()}, Status::McuSilent},
        StatusCase{"a window that answered no query", {kTuner1, kRear1},
                   {Found(), Apply(), Handled(), Handled(), Save()}, Status::McuSilent},
        StatusCase{"a window that answers first inside a send", {kTuner1, kRear1},
                   {Found(), Apply(), Handled({Reply(MCU_ITEM_TUNER, 1)}), Handled(), Save()}, Status::Saved},
        StatusCase{"the answer came from the window found before", {kRear1},
                   {Found(), kAnswered, Found(), Apply(), Handled(), Save()}, Status::McuSilent},
        StatusCase{"an unhandled send", {kTuner1, kRear1}, {Found(), kAnswered, Apply(), Unhandled(), Save()},
                   Status::McuSilent},
        StatusCase{"save failed over everything", {kTuner1, kRear1},
                   {Found(), kAnswered, Apply(), Handled({Reply(MCU_ITEM_TUNER, 2)}), Unhandled(), SaveFails()},
                   Status::SaveFailed},
        // The order of the two middle rows: a wrong tuner answered from inside its handler, then a
        // later send unanswered, the save good.
        StatusCase{"wrong tuner inside its send, then a send unhandled", {kTuner1, kRear1},
                   {Found(), kAnswered, Apply(), Handled({Reply(MCU_ITEM_TUNER, 2)}), Unhandled(), Save()},
                   Status::TunerFailed},
        StatusCase{"right tuner inside its send", {kTuner1, kRear1},
                   {Found(), kAnswered, Apply(), Handled({Reply(MCU_ITEM_TUNER, 1)}), Handled(), Save()},
                   Status::Saved},
        StatusCase{"a tuner reply before the tuner send is no verdict", {kEncoder0, kTuner1},
                   {Found(), kAnswered, Apply(), Handled({Reply(MCU_ITEM_TUNER, 3)}), Handled(), Save()},
                   Status::Saved},
        // Posted answers: the encoder word's comes first and the tuner's after it.
        StatusCase{"posted: wrong tuner after the encoder word's answer", {kEncoder0, kTuner1},
                   {Found(), kAnswered, Apply(), Handled(), Handled(), Save(), Reply(MCU_ITEM_PANEL_KEYS, 0),
                    Reply(MCU_ITEM_TUNER, 2)},
                   Status::TunerFailed},
        StatusCase{"posted: right tuner after the encoder word's answer", {kEncoder0, kTuner1},
                   {Found(), kAnswered, Apply(), Handled(), Handled(), Save(), Reply(MCU_ITEM_PANEL_KEYS, 0),
                    Reply(MCU_ITEM_TUNER, 1)},
                   Status::TunerMatched},
        StatusCase{"posted: only the first tuner reply after the send counts", {kTuner1},
                   {Found(), kAnswered, Apply(), Handled(), Save(), Reply(MCU_ITEM_TUNER, 2), Reply(MCU_ITEM_TUNER, 1)},
                   Status::TunerFailed},
        StatusCase{"late right tuner claims no success over a silent MCU", {kTuner1, kRear1},
                   {Found(), kAnswered, Apply(), Handled(), Unhandled(), Save(), Reply(MCU_ITEM_TUNER, 1)},
                   Status::McuSilent},
        StatusCase{"late wrong tuner over a silent MCU", {kTuner1, kRear1},
                   {Found(), kAnswered, Apply(), Handled(), Unhandled(), Save(), Reply(MCU_ITEM_TUNER, 2)},
                   Status::TunerFailed},
        StatusCase{"late tuner after a failed save", {kTuner1},
                   {Found(), kAnswered, Apply(), Handled(), SaveFails(), Reply(MCU_ITEM_TUNER, 2)}, Status::SaveFailed},
        StatusCase{"late answer of a silent window claims nothing", {kTuner1},
                   {Found(), Apply(), Handled(), Save(), Reply(MCU_ITEM_TUNER, 1)}, Status::McuSilent},
        // No tuner went out: the first reply after Apply, if it is the tuner's, is judged on the boxes.
        StatusCase{"no tuner sent: first reply a tuner whose box is not ticked", {kRear1},
                   {Found(), kAnswered, Apply(), Handled(), Save(), Reply(MCU_ITEM_TUNER, 2, false)},
                   Status::TunerFailed},
        StatusCase{"no tuner sent: first reply a tuner whose box is ticked", {kRear1},
                   {Found(), kAnswered, Apply(), Handled(), Save(), Reply(MCU_ITEM_TUNER, 2, true)},
                   Status::TunerMatched},
        StatusCase{"no tuner sent: a tuner reply after another reply", {kRear1},
                   {Found(), kAnswered, Apply(), Handled(), Save(), Reply(MCU_ITEM_REAR, 1),
                    Reply(MCU_ITEM_TUNER, 2, false)},
                   Status::Saved},
        StatusCase{"a second Apply forgets the first one's verdict", {kTuner1},
                   {Found(), kAnswered, Apply(), Handled(), Save(), Reply(MCU_ITEM_TUNER, 2), Apply(), Handled(),
                    Save()},
                   Status::Saved}),
    test_support::CaseNamer());

// The order the status line follows, as the README's status table gives it.
TEST(ApplyStatusOrder, IsSaveThenTunerThenMcuThenSuccess) {
  const std::vector<Finding> order(std::begin(ApplyExchange::kStatusOrder), std::end(ApplyExchange::kStatusOrder));
  EXPECT_EQ(order, (std::vector<Finding>{Finding::SaveFailed, Finding::TunerFailed, Finding::McuSilent,
                                         Finding::Success}));
}

TEST(ApplySends, AfterOneUnhandledSendTheRestAreSkippedAndWithoutAWindowAll) {
  EXPECT_EQ(Drive({kEncoder0, kTuner1, kRear1}, {Found(), kAnswered, Apply(), Unhandled(), Save()}).trace,
            (std::vector<std::string>{"send 1,0", "skip 0,1", "skip 4,1"}));
  EXPECT_EQ(Drive({kEncoder0, kTuner1}, {Apply(), Save()}).trace, (std::vector<std::string>{"skip 1,0", "skip 0,1"}));
}

TEST(ApplyWait, EndsWithTheTunerAnswerOrTheFirstReply) {
  ApplyExchange x;
  EXPECT_FALSE(x.AwaitsReply());
  x.WindowFound();
  x.Begin();
  x.Plan({kEncoder0, kTuner1});
  EXPECT_TRUE(x.AwaitsReply());
  while (std::optional<ApplyExchange::Step> s = x.NextSend()) x.SendEnded(true);
  x.SaveEnded(true);
  x.Reply(MCU_ITEM_PANEL_KEYS, 0, false);
  EXPECT_TRUE(x.AwaitsReply()) << "the tuner's answer is still to come";
  x.Reply(MCU_ITEM_TUNER, 1, false);
  EXPECT_FALSE(x.AwaitsReply());
  EXPECT_EQ(x.tuner(), ApplyExchange::Tuner::Matched);
  EXPECT_EQ(x.Handled().size(), 2u);
}

}  // namespace
