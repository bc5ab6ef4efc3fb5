// Other processes' windows as they come and go: IsWindow, FindWindowW and the
// WM_REMOTEWINDOWSCHANGED notice to this process's top-level windows.
#include <signal.h>

#include <map>

#include "tests/support/bus_fixture.h"

namespace bustest {
namespace {

constexpr WPARAM kChangeItem = 9;

enum class Change { kJoin, kCreate, kDestroy, kRetitle, kLeave };

struct ChangeCase {
  const char* name;
  Change change;
  bool stillAWindow;           // IsWindow of the peer's first window afterwards
  const char16_t* findTitle;   // looked up afterwards
  bool findsTheSameWindow;     // that title finds the first window (else: another one, or none)
  bool findsAny;
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class WindowChanges : public BusFixture, public ::testing::WithParamInterface<ChangeCase> {
 protected:
  void SetUp() override {
    BusFixture::SetUp();
    // The notice is this process's own: it needs nothing let in from outside.
    bus::AcceptFromOutside({});
    m_mine = {OwnWindow(u"FunSetup"), OwnWindow(u"Other")};
  }

  std::vector<Received> Notices() const { return Of(WM_REMOTEWINDOWSCHANGED); }

  // Lets what the start-up caused arrive, then forgets it.
  void Settle() {
    PumpUntil([] { return false; }, 300);
    m_received.clear();
  }

  std::vector<HWND> m_mine;
};

TEST_P(WindowChanges, EachChangeIsNoticedAndTheHandlesFollow) {
  const ChangeCase& c = GetParam();
  Child* peer = Start({BUS_PEER_HELPER, "--title", "PeerWin", "--on", Arg(kChangeItem), "create", "Extra", "--on",
                       Arg(kChangeItem + 1), "destroy", "--on", Arg(kChangeItem + 2), "retitle", "Renamed"});
  HWND h = WaitFind(u"PeerWin");
  ASSERT_NE(h, 0u);
  Settle();
  switch (c.change) {
    case Change::kJoin:  // with a title this process looked for in vain: what a dialog waits for
      EXPECT_EQ(FindWindowW(nullptr, u"Late"), 0u);
      Start({BUS_PEER_HELPER, "--title", "Late"});
      break;
    case Change::kCreate: PostMessageW(h, MSG_MCUSET, kChangeItem, 0); break;
    case Change::kDestroy: PostMessageW(h, MSG_MCUSET, kChangeItem + 1, 0); break;
    case Change::kRetitle: PostMessageW(h, MSG_MCUSET, kChangeItem + 2, 0); break;
    case Change::kLeave: peer->Signal(SIGKILL); break;
  }
  ASSERT_TRUE(PumpUntil([&] { return Notices().size() >= m_mine.size(); })) << m_debug;
  std::vector<HWND> noticed;
  for (const Received& r : Notices()) {
    noticed.push_back(r.hwnd);
    EXPECT_EQ(r.wParam, 0u);
    EXPECT_EQ(r.lParam, 0);
    EXPECT_EQ(r.source, 0u) << "posted by this process's own platform";
  }
  EXPECT_EQ(noticed, m_mine) << "one for each top-level window";
  // By the time the notice is handled, the handles tell the new state.
  EXPECT_EQ(IsWindow(h) != 0, c.stillAWindow);
  HWND found = FindWindowW(nullptr, c.findTitle);
  EXPECT_EQ(found != 0, c.findsAny);
  EXPECT_EQ(found == h, c.findsTheSameWindow);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WindowChanges,
    ::testing::Values(ChangeCase{"ProcessWithALookedForTitleJoins", Change::kJoin, true, u"Late", false, true},
                      ChangeCase{"WindowCreated", Change::kCreate, true, u"Extra", false, true},
                      ChangeCase{"WindowDestroyed", Change::kDestroy, false, u"PeerWin", false, false},
                      ChangeCase{"WindowRetitled", Change::kRetitle, true, u"Renamed", true, true},
                      ChangeCase{"ProcessLeaves", Change::kLeave, false, u"PeerWin", false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WindowChanges, AtMostOneNoticeWaitsPerWindow) {
  Start({BUS_PEER_HELPER, "--title", "PeerWin", "--on", Arg(kChangeItem), "create", "A", "--on", Arg(kChangeItem + 1),
         "create", "B", "--on", Arg(kChangeItem + 2), "retitle", "C"});
  HWND h = WaitFind(u"PeerWin");
  ASSERT_NE(h, 0u);
  Settle();
  // Three changes, each heard on its own, while nothing takes messages from the queue.
  for (WPARAM item : {kChangeItem, kChangeItem + 1, kChangeItem + 2}) {
    PostMessageW(h, MSG_MCUSET, item, 0);
    for (int i = 0; i < 30; ++i) bus::Pump(5);
  }
  std::map<HWND, int> waiting;
  MSG m;
  while (PeekMessageW(&m))
    if (m.message == WM_REMOTEWINDOWSCHANGED) ++waiting[m.hwnd];
  EXPECT_EQ(waiting, (std::map<HWND, int>{{m_mine[0], 1}, {m_mine[1], 1}}));
  EXPECT_NE(FindWindowW(nullptr, u"C"), 0u) << "all three changes did happen";
}

TEST_F(WindowChanges, ARestartedProcessIsFoundUnderAFreshHandle) {
  Child* first = Start({BUS_PEER_HELPER, "--title", "PeerWin"});
  HWND old = WaitFind(u"PeerWin");
  ASSERT_NE(old, 0u);
  first->Signal(SIGKILL);
  first->Wait(3000);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(old); }));
  EXPECT_EQ(FindWindowW(nullptr, u"PeerWin"), 0u);

  Start({BUS_PEER_HELPER, "--title", "PeerWin"});
  HWND fresh = WaitFind(u"PeerWin");
  ASSERT_NE(fresh, 0u);
  EXPECT_NE(fresh, old);
  EXPECT_FALSE(IsWindow(old)) << "the old handle does not come back with the title";
  EXPECT_TRUE(IsWindow(fresh));
  LRESULT result = 0;
  EXPECT_NE(SendMessageTimeoutW(fresh, MSG_MCUSET, 1, 41, SMTO_NORMAL, 0, &result), 0);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(SendMessageTimeoutW(old, MSG_MCUSET, 1, 41, SMTO_NORMAL, 0, &result), 0);
}

// A process that answers a lookup and leaves at once, before this process has asked the daemon to
// tell it of that process leaving: the handle must still go dead. Whether the leaving overtakes
// that request is up to the daemon, so a few rounds.
TEST_F(WindowChanges, AProcessLeavingRightAfterItsAnswerIsNoticed) {
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    Start({BUS_PEER_HELPER, "--title", "PeerWin", "--exit-after-listing"});
    HWND h = WaitFind(u"PeerWin");
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(h); })) << "the handle outlived its process";
    EXPECT_EQ(FindWindowW(nullptr, u"PeerWin"), 0u);
  }
}

}  // namespace
}  // namespace bustest
