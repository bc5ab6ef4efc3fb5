// SendMessageTimeoutW across processes: handled or not, and how long "not" may take; and what a
// blocked send still does while it waits.
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "platform/bus/peer_table.h"
#include "tests/support/bus_fixture.h"

namespace bustest {
namespace {

// What the target of the send is, or has become, when the send starts.
enum class Target { kNull, kUnknownHandle, kLocal, kAnswers, kProcessLeft, kDiesWhileHandling, kStopped, kWindowGone };

// One target state, the timeout passed and the expected outcome. The shorter bound wins: with the
// bus at 600 ms, a timeout of 200 waits 200, while 0 and 5000 both wait 600.
struct TimeoutCase {
  const char* name;
  Target target;
  UINT timeoutMs;   // 0: the bus's bound
  bool handled;
  int boundShownMs;  // the bound the "not answered" line names and the send waits; 0: no wait, no line
};
void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }

// The helper is started to destroy its window on this wParam. The measured send uses 1, so it does
// not set that off.
constexpr WPARAM kDestroyItem = 9;
// The case table uses this number; the static_assert in the fixture stops the build if it drifts
// from kBoundMs.
constexpr int kFixtureBoundMs = 600;

// Also the fixture of a plain TEST_F further down, which has no parameter and so must not call
// GetParam().
class SendTimeout : public BusFixture, public ::testing::WithParamInterface<TimeoutCase> {
 protected:
  static_assert(kBoundMs == kFixtureBoundMs);

  // The handle to send to, with the target put in the case's state.
  HWND Prepare(Target t) {
    switch (t) {
      case Target::kNull: return 0;
      // Lies in the range of remote handles, but no lookup in this case has handed it out.
      case Target::kUnknownHandle: return bus::PeerTable::kFirstRemoteHandle + 77;
      case Target::kLocal:  // answers as the helper does
        return CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, u"Mine", 0, 0, 0, 0, 0, 0,
                               [](HWND, UINT, WPARAM, LPARAM l) -> LRESULT { return l + 1; });
      default: break;
    }
    std::vector<std::string> argv{BUS_PEER_HELPER, "--title", "PeerWin", "--on", Arg(kDestroyItem), "destroy"};
    // 50 ms is well inside the 300 ms the test allows, so a send that sat out the 600 ms bound
    // after the death would fail.
    if (t == Target::kDiesWhileHandling) argv.insert(argv.end(), {"--die-after-ms", "50"});
    Child* c = Start(argv);
    HWND h = WaitFind(u"PeerWin");
    EXPECT_NE(h, 0u);
    if (t == Target::kProcessLeft) {
      // The departure is pumped in before the send starts, so the handle is already dead by then,
      // unlike in kDiesWhileHandling.
      c->Signal(SIGKILL);
      c->Wait(3000);
      EXPECT_TRUE(PumpUntil([&] { return !IsWindow(h); }));
    } else if (t == Target::kStopped) {
      // A stopped process keeps its connection and window but cannot answer, so this state is the
      // one that runs into a bound.
      c->Signal(SIGSTOP);
    } else if (t == Target::kWindowGone) {
      // Posted, so the helper lives on and only its window goes.
      EXPECT_TRUE(PostMessageW(h, MSG_MCUSET, kDestroyItem, 0));
      EXPECT_TRUE(PumpUntil([&] { return !IsWindow(h); })) << "gone from its process's list";
    }
    return h;
  }
};

TEST_P(SendTimeout, NonzeroOnlyWhenTheWindowHandledIt) {
  const TimeoutCase& c = GetParam();
  HWND h = Prepare(c.target);
  // Drops the lines Prepare caused, so the searches below see the send's own output.
  m_debug.clear();
  // Starts at -1 so that a 0 afterwards proves the failed send wrote it.
  LRESULT result = -1;
  auto t = std::chrono::steady_clock::now();
  LRESULT handled = SendMessageTimeoutW(h, MSG_MCUSET, 1, 41, SMTO_NORMAL, c.timeoutMs, &result);
  int ms = ElapsedMs(t);
  EXPECT_EQ(handled != 0, c.handled);
  EXPECT_EQ(result, c.handled ? 42 : 0) << "the window's result, or 0";
  if (c.boundShownMs) {
    EXPECT_NE(m_debug.find("not answered in " + std::to_string(c.boundShownMs) + " ms"), std::string::npos) << m_debug;
    // A bound of 200 passes from 180 up to just under 500 ms, which leaves room for timer rounding
    // and a busy machine.
    EXPECT_GE(ms, c.boundShownMs - 20);
    EXPECT_LT(ms, c.boundShownMs + 300);
  } else {
    EXPECT_EQ(m_debug.find("not answered"), std::string::npos) << m_debug;
    EXPECT_LT(ms, kBoundMs / 2) << "nothing to wait for";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SendTimeout,
    ::testing::Values(TimeoutCase{"NullHandle", Target::kNull, 0, false, 0},
                      TimeoutCase{"UnknownHandle", Target::kUnknownHandle, 0, false, 0},
                      TimeoutCase{"LocalWindow", Target::kLocal, 0, true, 0},
                      TimeoutCase{"Answers", Target::kAnswers, 200, true, 0},
                      TimeoutCase{"ProcessLeft", Target::kProcessLeft, 0, false, 0},
                      TimeoutCase{"DiesWhileHandling", Target::kDiesWhileHandling, 0, false, 0},
                      TimeoutCase{"WindowGoneFromItsList", Target::kWindowGone, 0, false, 0},
                      TimeoutCase{"StoppedOwnBound", Target::kStopped, 200, false, 200},
                      TimeoutCase{"StoppedBusBound", Target::kStopped, 0, false, kFixtureBoundMs},
                      TimeoutCase{"StoppedBoundAboveTheBus", Target::kStopped, 5000, false, kFixtureBoundMs}),
    [](const auto& p) { return std::string(p.param.name); });

// A pipe whose read end is a wait source that notes when it ran.
struct Doorbell {
  int m_fds[2] = {-1, -1};
  bool m_rang = false;
  Doorbell() { EXPECT_EQ(pipe(m_fds), 0); }
  ~Doorbell() {
    close(m_fds[0]);
    close(m_fds[1]);
  }
  // The callback keeps a pointer to this object, so the source must be removed before the Doorbell
  // goes away.
  std::function<void()> Answer() {
    return [this] {
      char c;
      // Taking the byte out leaves the pipe unreadable again; left in, it would keep waking the
      // wait.
      if (read(m_fds[0], &c, 1) == 1) m_rang = true;
    };
  }
  void Ring() { EXPECT_EQ(write(m_fds[1], "x", 1), 1); }
};

TEST_F(SendTimeout, ABlockedSendWaitsOnTheBlockedSourcesOnlyAndStillRunsSendsFromOthers) {
  // Raised from 600 so that the ring at 200 ms and the third process's start and send fit inside
  // the wait.
  bus::SetSendTimeoutMs(1500);
  OwnWindow(u"FunSetup");
  Child* hung = Start({BUS_PEER_HELPER, "--title", "Hung"});
  HWND h = WaitFind(u"Hung");
  ASSERT_NE(h, 0u);
  hung->Signal(SIGSTOP);

  Doorbell blocked, ordinary;
  AddBlockedWaitSource(blocked.m_fds[0], blocked.Answer());
  AddWaitSource(ordinary.m_fds[0], ordinary.Answer());
  int hookRuns = 0;
  SetBlockedHook([&] { ++hookRuns; });
  // Rings from another thread because this one is blocked in the send. Keep ASSERTs out of the
  // stretch up to join(): an early return would destroy a running thread and end the program.
  std::thread ringer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    blocked.Ring();
    ordinary.Ring();
  });
  // A third process sends to us while our send waits: it is handled at once, as before.
  Start({BUS_PEER_HELPER, "--send", "FunSetup", Arg(MSG_MCUSETRETURN), "4", "1", "--exit"});

  LRESULT result = 0;
  EXPECT_EQ(SendMessageTimeoutW(h, MSG_MCUSET, 0, 1, SMTO_NORMAL, 0, &result), 0);
  ringer.join();
  EXPECT_TRUE(blocked.m_rang) << "a blocked wait source is watched during the send";
  EXPECT_FALSE(ordinary.m_rang) << "the loop's own sources wait for the loop";
  EXPECT_EQ(Of(MSG_MCUSETRETURN).size(), 1u) << "a send from another process ran inside ours";
  EXPECT_GE(hookRuns, 2) << "the hook runs before each wait";
  // Polling every 5 ms would run the hook about 300 times in 1500 ms.
  EXPECT_LE(hookRuns, 20) << "it waits, rather than polls, between wake-ups";

  MSG m;
  while (PeekMessageW(&m)) DispatchMessageW(&m);
  // The byte rung during the send stayed in the pipe, so the ring was delayed, not lost.
  EXPECT_TRUE(ordinary.m_rang) << "the loop's source runs once the loop looks again";
  RemoveBlockedWaitSource(blocked.m_fds[0]);
  RemoveWaitSource(ordinary.m_fds[0]);
}

}  // namespace
}  // namespace bustest
