// The window system across processes, against a helper peer on a private bus.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <thread>
#include <utility>

#include "platform/bus/peer_table.h"
#include "res/control_ids.h"
#include "tests/support/bus_fixture.h"

namespace bustest {
namespace {

// The start of the bus's debug line for a message from outside that it did not let in.
std::string Dropped(const char* how, UINT msg) {
  // The text stops before the target, so a caller can search without knowing the handle or append
  // it: "post" and 0x111 give "bus: dropped post 0x111 to ". The longest result with "send" or
  // "post" is 32 characters, well within the buffer.
  char buf[64];
  std::snprintf(buf, sizeof buf, "bus: dropped %s 0x%X to ", how, msg);
  return buf;
}

class CrossProcess : public BusFixture {
 protected:
  std::string Helper() const { return BUS_PEER_HELPER; }
};

TEST_F(CrossProcess, FindsAnotherProcessesWindowAndItsOwner) {
  std::string peer;
  Start({Helper(), "--title", "PeerWin"}, &peer);
  HWND h = WaitFind(u"PeerWin");
  ASSERT_NE(h, 0u);
  EXPECT_GE(h, bus::PeerTable::kFirstRemoteHandle) << "remote handles stay clear of local ones";
  // A second lookup must not number the window anew, or a handle kept from the first one would no
  // longer compare equal.
  EXPECT_EQ(FindWindowW(nullptr, u"PeerWin"), h) << "the same window keeps its handle";
  EXPECT_TRUE(IsWindow(h));
  DWORD owner = GetWindowProcess(h);
  EXPECT_NE(owner, 0u);
  EXPECT_EQ(bus::PeerName(owner), peer);
  EXPECT_EQ(FindWindowW(nullptr, u"NoSuchWindow"), 0u);
  // The owner number works in both directions: it names the peer on the bus and lists exactly the
  // one window that peer has.
  std::vector<HWND> theirs = bus::WindowsOf(owner);
  EXPECT_EQ(theirs, std::vector<HWND>{h});
}

TEST_F(CrossProcess, SendReturnsThePeersResultAndPostArrivesInOrder) {
  std::string log = m_dir + "/peer.log";
  Start({Helper(), "--title", "PeerWin", "--log", log});
  HWND h = WaitFind(u"PeerWin");
  ASSERT_NE(h, 0u);
  // The peer answers lParam + 1, so 42 for 41 shows that the value went out and the result came
  // back.
  EXPECT_EQ(SendMessageW(h, MSG_MCUSET, 1, 41), 42);
  EXPECT_EQ(SendMessageW(h, MSG_MCUSET, 1, -8), -7) << "lParam and the result are signed";
  EXPECT_TRUE(PostMessageW(h, MSG_MCUSET, 2, 7));
  EXPECT_TRUE(PostMessageW(h, MSG_RDS_CHANGED, 1, RDS_CHANGED_LPARAM));
  // A post returns before the peer has handled it, so only the log tells when all four messages
  // have arrived.
  ASSERT_TRUE(PumpUntil([&] { return ReadLines(log).size() >= 4; }));
  std::vector<std::string> lines = ReadLines(log);
  // Each log line ends with the sender as the peer saw it, which must be this process's own bus
  // name.
  const std::string me = std::string(" ").append(bus::UniqueName());
  EXPECT_EQ(lines[0], RecvLine(MSG_MCUSET, 1, 41) + me);
  EXPECT_EQ(lines[1], RecvLine(MSG_MCUSET, 1, -8) + me);
  EXPECT_EQ(lines[2], RecvLine(MSG_MCUSET, 2, 7) + me);
  EXPECT_EQ(lines[3], RecvLine(MSG_RDS_CHANGED, 1, RDS_CHANGED_LPARAM) + me);
}

TEST_F(CrossProcess, MessagesFromAnotherProcessCarryItsVerifiedSource) {
  OwnWindow(u"FunSetup");
  // Another process is met first, so a source that is just "the first peer" would show.
  Start({Helper(), "--title", "DVDTransferMSGWND"});
  HWND transfer = WaitFind(u"DVDTransferMSGWND");
  ASSERT_NE(transfer, 0u);
  std::string peer;
  Child* c = Start({Helper(), "--title", "PeerWin", "--post", "FunSetup", Arg(MSG_MCUSETRETURN), "3", "9", "--send",
                    "FunSetup", Arg(MSG_MCUSETRETURN), "4", "1"},
                   &peer);
  // Both the post and the send are handled only while this process pumps, so the peer's replies
  // are read after the two messages are in.
  ASSERT_TRUE(PumpUntil([&] { return Of(MSG_MCUSETRETURN).size() == 2; }));
  EXPECT_EQ(c->ReadLine(2000), "posted 1");
  EXPECT_EQ(c->ReadLine(2000), "result 0");
  HWND theirs = WaitFind(u"PeerWin");
  for (const Received& r : Of(MSG_MCUSETRETURN)) {
    // The source must be the same number that the window lookup gives, so a handler can compare
    // the two directly.
    EXPECT_EQ(r.source, GetWindowProcess(theirs));
    EXPECT_NE(r.source, GetWindowProcess(transfer));
    EXPECT_EQ(bus::PeerName(r.source), peer);
  }
  EXPECT_EQ(GetMessageSource(), 0u) << "outside a handler the source is this process";
}

TEST_F(CrossProcess, InputLikeMessagesFromOutsideAreDropped) {
  HWND mine = OwnWindow(u"FunSetup");
  constexpr UINT kBoxId = IDC_NAVI_KEY_ON;
  // An auto check box ticks itself when clicked, so a BM_CLICK that got through would show in its
  // state at the end.
  HWND box = CreateWindowExW(WindowKind::CheckBox, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, u"box", 0, 0, 10, 10,
                             mine, kBoxId, nullptr);
  std::string target = Arg(box);
  // Ends with an accepted message, so its arrival says that everything before it was handled.
  Child* c = Start({Helper(), "--send", "FunSetup", Arg(WM_COMMAND), Arg(kBoxId), "0",  //
                    "--send", "FunSetup", Arg(BM_SETCHECK), "1", "0",                 //
                    "--send", "FunSetup", Arg(WM_SETTEXT), "0", "0",                  //
                    "--post", "FunSetup", Arg(WM_COMMAND), Arg(IDC_APPLY), "0",       //
                    "--raw-send", "FunSetup", target, Arg(BM_CLICK), "0", "0",        // straight at a control
                    "--raw-send", "FunSetup", target, Arg(MSG_MCUSET), "0", "0",      // an accepted one, at a child
                    "--send", "FunSetup", Arg(MSG_RDS_CHANGED), "1", Arg(RDS_CHANGED_LPARAM), "--exit"});
  ASSERT_TRUE(PumpUntil([&] { return !Of(MSG_RDS_CHANGED).empty(); }));
  EXPECT_EQ(c->Wait(3000), 0);
  // The window also receives messages from this process, with source 0; they are left out so that
  // the count covers only what came over the bus.
  std::vector<Received> fromOutside;
  for (const Received& r : m_received)
    if (r.source) fromOutside.push_back(r);
  ASSERT_EQ(fromOutside.size(), 1u) << "only the protocol message reached the window";
  EXPECT_EQ(fromOutside[0].msg, MSG_RDS_CHANGED);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(GetWindowTextW(mine), u"FunSetup");
  const std::pair<const char*, UINT> dropped[] = {
      {"send", WM_COMMAND}, {"send", BM_SETCHECK}, {"send", WM_SETTEXT}, {"post", WM_COMMAND}, {"send", BM_CLICK}};
  for (auto [how, msg] : dropped)
    EXPECT_NE(m_debug.find(Dropped(how, msg)), std::string::npos) << how << " " << msg << "\n" << m_debug;
  // This message is refused for its target, not its number, so the check includes the control's
  // handle after "to ".
  EXPECT_NE(m_debug.find(Dropped("send", MSG_MCUSET) + target + " from "), std::string::npos) << m_debug;
}

TEST_F(CrossProcess, WithNothingInstalledEvenTheProtocolIsDropped) {
  // Replaces the installed list with an empty one, and has to come before the peer starts sending.
  bus::AcceptFromOutside({});
  OwnWindow(u"FunSetup");
  std::string peer;
  Child* c = Start({Helper(), "--post", "FunSetup", Arg(MSG_MCUSETRETURN), "3", "9", "--send", "FunSetup",
                    Arg(MSG_MCUSETRETURN), "4", "1", "--exit"},
                   &peer);
  // The peer sends after it posts, so the wait is for the later of the two refusals.
  ASSERT_TRUE(PumpUntil([&] { return m_debug.find(Dropped("send", MSG_MCUSETRETURN)) != std::string::npos; }))
      << m_debug;
  // A refusal is not reported to the sender: it reads the same "posted 1" and "result 0" as when
  // the window takes the messages.
  EXPECT_EQ(c->ReadLine(3000), "posted 1");
  EXPECT_EQ(c->ReadLine(3000), "result 0");
  EXPECT_NE(m_debug.find(Dropped("post", MSG_MCUSETRETURN)), std::string::npos) << m_debug;
  EXPECT_NE(m_debug.find("from " + peer + ": not accepted from outside"), std::string::npos) << m_debug;
  EXPECT_TRUE(Of(MSG_MCUSETRETURN).empty());
}

TEST_F(CrossProcess, SendToAKilledPeerReturnsZeroAtOnce) {
  Child* c = Start({Helper(), "--title", "PeerWin"});
  HWND h = WaitFind(u"PeerWin");
  ASSERT_NE(h, 0u);
  c->Signal(SIGKILL);
  // Waiting for the process to end makes sure that the send below starts with the peer already
  // dead.
  c->Wait(3000);
  EXPECT_EQ(SendMessageW(h, MSG_MCUSET, 0, 1), 0);
  // The "not answered" line is written when a send runs out its time, so its absence shows that
  // the 0 came from the lost peer instead.
  EXPECT_EQ(m_debug.find("not answered"), std::string::npos) << "ended by the daemon, not by the bound\n" << m_debug;
  // The handle may outlive the process until the news of its end is pumped; only after that must a
  // post fail.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(h); })) << "the window goes with its process";
  EXPECT_FALSE(PostMessageW(h, MSG_MCUSET, 0, 1));
}

TEST_F(CrossProcess, PeerDyingInsideTheHandlerEndsTheSendAtOnce) {
  // This peer is still alive when its window is found, so the send can already be pending when it
  // dies. That must give 0 as well, without running out the time.
  Start({Helper(), "--title", "PeerWin", "--die-after-ms", "50"});
  HWND h = WaitFind(u"PeerWin");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(SendMessageW(h, MSG_MCUSET, 0, 1), 0);
  EXPECT_EQ(m_debug.find("not answered"), std::string::npos) << "ended by the daemon, not by the bound\n" << m_debug;
}

TEST_F(CrossProcess, UnansweredSendGivesUpAtTheBoundAndTheProgramGoesOn) {
  Start({Helper(), "--title", "Hung", "--hang"});
  Start({Helper(), "--title", "Alive"});
  HWND hung = WaitFind(u"Hung");
  HWND alive = WaitFind(u"Alive");
  ASSERT_NE(hung, 0u);
  ASSERT_NE(alive, 0u);
  auto t = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageW(hung, MSG_MCUSET, 0, 1), 0);
  int ms = ElapsedMs(t);
  // With the bound at 600 ms the send must take from 580 to under 1000 ms. The lower limit shows
  // that it really waited, and the upper one leaves room for a busy machine.
  EXPECT_GE(ms, kBoundMs - 20);
  EXPECT_LT(ms, kBoundMs + 400);
  EXPECT_NE(m_debug.find("not answered in 600 ms"), std::string::npos) << m_debug;
  // The second peer still answers 1 + 1 = 2, so giving up on one call does not harm the connection
  // for others.
  EXPECT_EQ(SendMessageW(alive, MSG_MCUSET, 0, 1), 2);

  // A broadcast waits for every process, each within the bound.
  t = std::chrono::steady_clock::now();
  // Only one of the two peers hangs, so the whole broadcast has to fit into a single bound plus
  // the same 400 ms.
  SendMessageW(HWND_BROADCAST, MSG_SETUP_STARTED, SETUP_STARTED_WPARAM, SETUP_STARTED_LPARAM);
  EXPECT_LT(ElapsedMs(t), kBoundMs + 400);
}

TEST_F(CrossProcess, BroadcastReachesEveryProcessAndASendWaitsForAll) {
  OwnWindow(u"FunSetup");
  std::string logA = m_dir + "/a.log", logB = m_dir + "/b.log";
  Start({Helper(), "--title", "A", "--log", logA});
  Start({Helper(), "--title", "B", "--log", logB});
  ASSERT_NE(WaitFind(u"A"), 0u);
  ASSERT_NE(WaitFind(u"B"), 0u);
  SendMessageW(HWND_BROADCAST, MSG_SETUP_STARTED, SETUP_STARTED_WPARAM, SETUP_STARTED_LPARAM);
  // No pumping: the send returned only once both had handled it.
  std::string line = RecvLine(MSG_SETUP_STARTED, SETUP_STARTED_WPARAM, SETUP_STARTED_LPARAM) + " " + bus::UniqueName();
  // Comparing the whole log, not searching it, also catches a broadcast delivered twice to one
  // process.
  EXPECT_EQ(ReadLines(logA), std::vector<std::string>{line});
  EXPECT_EQ(ReadLines(logB), std::vector<std::string>{line});
  ASSERT_EQ(Of(MSG_SETUP_STARTED).size(), 1u) << "this process's own top-level window gets it too";
  EXPECT_EQ(Of(MSG_SETUP_STARTED)[0].source, 0u);

  PostMessageW(HWND_BROADCAST, MSG_RDS_CHANGED, 1, RDS_CHANGED_LPARAM);
  std::string posted = RecvLine(MSG_RDS_CHANGED, 1, RDS_CHANGED_LPARAM) + " " + bus::UniqueName();
  // A posted broadcast does not wait for anyone, so both logs and the own window are polled while
  // pumping.
  EXPECT_TRUE(PumpUntil([&] { return LogHas(logA, posted) && LogHas(logB, posted) && !Of(MSG_RDS_CHANGED).empty(); }));
}

TEST_F(CrossProcess, LostBusLeavesOnlyLocalWindows) {
  Start({Helper(), "--title", "PeerWin"});
  HWND h = WaitFind(u"PeerWin");
  ASSERT_NE(h, 0u);
  HWND mine = OwnWindow(u"Mine");
  // A source of our own that wakes the loop later; made now, so that it cannot take the number
  // of the bus's socket once sd-bus closes that.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The handler takes the byte out of the pipe, since an unread one would keep the source ready
  // and wake the loop again and again. The WM_APP it posts is what ends the GetMessageW below.
  AddWaitSource(fds[0], [&] {
    char c;
    EXPECT_EQ(read(fds[0], &c, 1), 1);
    PostMessageW(mine, WM_APP, 0, 0);
  });

  m_daemon->Kill();
  auto t = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageW(h, MSG_MCUSET, 0, 1), 0);
  EXPECT_EQ(FindWindowW(nullptr, u"PeerWin"), 0u);
  EXPECT_EQ(FindWindowW(nullptr, u"Mine"), mine);
  SendMessageW(HWND_BROADCAST, MSG_SETUP_STARTED, SETUP_STARTED_WPARAM, SETUP_STARTED_LPARAM);
  // All the calls since the kill share this limit, 200 ms for a bound of 600, so none of them can
  // have waited for an answer.
  EXPECT_LT(ElapsedMs(t), kBoundMs / 3);
  EXPECT_FALSE(IsWindow(h));
  MSG notice;
  // Exactly one notice is expected for the whole loss; the second PeekMessageW must find the queue
  // empty, or GetMessageW below would return a leftover message instead of sleeping.
  ASSERT_TRUE(PeekMessageW(&notice));
  EXPECT_EQ(notice.message, WM_REMOTEWINDOWSCHANGED) << "every other process's windows went with the bus";
  EXPECT_FALSE(PeekMessageW(&notice));

  // The lost socket is out of the loop: waiting for the next message sleeps instead of spinning.
  int idleRounds = 0;
  // Counts how often the loop goes idle. A dead socket still being polled would be ready at once
  // each time and drive the count up during the 100 ms before the writer acts.
  SetIdleHook([&] { ++idleRounds; });
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(write(fds[1], "x", 1), 1);
  });
  MSG m;
  EXPECT_TRUE(GetMessageW(&m));
  writer.join();
  EXPECT_EQ(m.message, static_cast<UINT>(WM_APP));
  // Leaves room for one round before the sleep and one after the wake-up.
  EXPECT_LE(idleRounds, 2);
  // The source leaves the loop before its descriptor is closed, so the loop never polls a closed
  // or reused number.
  RemoveWaitSource(fds[0]);
  close(fds[0]);
  close(fds[1]);
}

// Uses no fixture, so no private bus is started and the failed connection is the only one tried.
TEST(NoBus, ProgramRunsWithItsOwnWindowsOnly) {
  std::string debug;
  dbg::SetSink([&](const std::u16string& s) { debug += utf::ToUtf8(s); });
  EXPECT_FALSE(bus::ConnectTo("unix:path=/nonexistent/bus-socket"));
  EXPECT_FALSE(bus::IsConnected());
  EXPECT_EQ(GetRemoteWindows(), nullptr);
  EXPECT_NE(debug.find("bus: not connected"), std::string::npos) << debug;
  HWND mine = CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, u"Mine", 0, 0, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(FindWindowW(nullptr, u"Mine"), mine);
  EXPECT_EQ(FindWindowW(nullptr, u"DVDTransferMSGWND"), 0u);
  // The first number of the remote range belongs to no peer here; a send to it must return 0
  // rather than fail or wait.
  EXPECT_EQ(SendMessageW(bus::PeerTable::kFirstRemoteHandle, MSG_MCUSET, 0, 1), 0);
  SendMessageW(HWND_BROADCAST, MSG_SETUP_STARTED, SETUP_STARTED_WPARAM, SETUP_STARTED_LPARAM);
  // The sink writes into the local string, so it is removed before that goes out of scope.
  dbg::SetSink({});
  // Clears away the window made here, so that it is not found by a later test in the same process.
  ResetWindowSystem();
}

}  // namespace
}  // namespace bustest
