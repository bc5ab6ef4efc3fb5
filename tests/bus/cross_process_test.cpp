// The window system across processes, against a helper peer on a private bus.
#include <signal.h>

#include "tests/support/bus_fixture.h"

namespace bustest {
namespace {

class CrossProcess : public BusFixture {
 protected:
  std::string Helper() const { return BUS_PEER_HELPER; }
};

TEST_F(CrossProcess, FindsAnotherProcessesWindowAndItsOwner) {
  std::string peer;
  Start({Helper(), "--title", "PeerWin"}, &peer);
  HWND h = WaitFind(u"PeerWin");
  ASSERT_NE(h, 0u);
  EXPECT_GE(h, 0x40000000u) << "remote handles stay clear of local ones";
  EXPECT_EQ(FindWindowW(nullptr, u"PeerWin"), h) << "the same window keeps its handle";
  EXPECT_TRUE(IsWindow(h));
  DWORD owner = GetWindowProcess(h);
  EXPECT_NE(owner, 0u);
  EXPECT_EQ(bus::PeerName(owner), peer);
  EXPECT_EQ(FindWindowW(nullptr, u"NoSuchWindow"), 0u);
  std::vector<HWND> theirs = bus::WindowsOf(owner);
  EXPECT_EQ(theirs, std::vector<HWND>{h});
}

TEST_F(CrossProcess, SendReturnsThePeersResultAndPostArrivesInOrder) {
  std::string log = dir_ + "/peer.log";
  Start({Helper(), "--title", "PeerWin", "--log", log});
  HWND h = WaitFind(u"PeerWin");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(SendMessageW(h, kMcuSet, 1, 41), 42);
  EXPECT_EQ(SendMessageW(h, kMcuSet, 1, -8), -7) << "lParam and the result are signed";
  EXPECT_TRUE(PostMessageW(h, kMcuSet, 2, 7));
  EXPECT_TRUE(PostMessageW(h, kRdsChanged, 1, 8888));
  ASSERT_TRUE(PumpUntil([&] { return ReadLines(log).size() >= 4; }));
  std::vector<std::string> lines = ReadLines(log);
  std::string me = " " + bus::UniqueName();
  EXPECT_EQ(lines[0], "recv 0x9780 1 41" + me);
  EXPECT_EQ(lines[1], "recv 0x9780 1 -8" + me);
  EXPECT_EQ(lines[2], "recv 0x9780 2 7" + me);
  EXPECT_EQ(lines[3], "recv 0x9524 1 8888" + me);
}

TEST_F(CrossProcess, MessagesFromAnotherProcessCarryItsVerifiedSource) {
  OwnWindow(u"FunSetup");
  // Another process is met first, so a source that is just "the first peer" would show.
  Start({Helper(), "--title", "DVDTransferMSGWND"});
  HWND transfer = WaitFind(u"DVDTransferMSGWND");
  ASSERT_NE(transfer, 0u);
  std::string peer;
  Child* c = Start({Helper(), "--title", "PeerWin", "--post", "FunSetup", "0x9781", "3", "9", "--send", "FunSetup",
                    "0x9781", "4", "1"},
                   &peer);
  ASSERT_TRUE(PumpUntil([&] { return Of(kMcuSetReturn).size() == 2; }));
  EXPECT_EQ(c->ReadLine(2000), "posted 1");
  EXPECT_EQ(c->ReadLine(2000), "result 0");
  HWND theirs = WaitFind(u"PeerWin");
  for (const Received& r : Of(kMcuSetReturn)) {
    EXPECT_EQ(r.source, GetWindowProcess(theirs));
    EXPECT_NE(r.source, GetWindowProcess(transfer));
    EXPECT_EQ(bus::PeerName(r.source), peer);
  }
  EXPECT_EQ(GetMessageSource(), 0u) << "outside a handler the source is this process";
}

TEST_F(CrossProcess, InputLikeMessagesFromOutsideAreDropped) {
  HWND mine = OwnWindow(u"FunSetup");
  HWND box = CreateWindowExW(WindowKind::CheckBox, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, u"box", 0, 0, 10, 10,
                             mine, 1100, nullptr);
  std::string target = std::to_string(box);
  // Ends with an accepted message, so its arrival says that everything before it was handled.
  Child* c = Start({Helper(), "--send", "FunSetup", "0x0111", "1100", "0",     // WM_COMMAND
                    "--send", "FunSetup", "0x00F1", "1", "0",                 // BM_SETCHECK
                    "--send", "FunSetup", "0x000C", "0", "0",                 // WM_SETTEXT
                    "--post", "FunSetup", "0x0111", "1006", "0",              // WM_COMMAND, posted
                    "--raw-send", "FunSetup", target, "0x00F5", "0", "0",     // BM_CLICK straight at a control
                    "--raw-send", "FunSetup", target, "0x9780", "0", "0",     // an accepted one, at a child
                    "--send", "FunSetup", "0x9524", "1", "8888", "--exit"});
  ASSERT_TRUE(PumpUntil([&] { return !Of(kRdsChanged).empty(); }));
  EXPECT_EQ(c->Wait(3000), 0);
  std::vector<Received> fromOutside;
  for (const Received& r : received_)
    if (r.source) fromOutside.push_back(r);
  ASSERT_EQ(fromOutside.size(), 1u) << "only the protocol message reached the window";
  EXPECT_EQ(fromOutside[0].msg, kRdsChanged);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(GetWindowTextW(mine), u"FunSetup");
  for (const char* m : {"send 0x111", "send 0xF1", "send 0xC", "post 0x111", "send 0xF5"})
    EXPECT_NE(debug_.find(std::string("bus: dropped ") + m), std::string::npos) << m << "\n" << debug_;
  EXPECT_NE(debug_.find("send 0x9780 to " + target), std::string::npos) << debug_;
}

TEST_F(CrossProcess, SendToAKilledPeerReturnsZeroAtOnce) {
  Child* c = Start({Helper(), "--title", "PeerWin"});
  HWND h = WaitFind(u"PeerWin");
  ASSERT_NE(h, 0u);
  c->Signal(SIGKILL);
  c->Wait(3000);
  auto t = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageW(h, kMcuSet, 0, 1), 0);
  EXPECT_LT(ElapsedMs(t), kBoundMs / 3);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(h); })) << "the window goes with its process";
  EXPECT_FALSE(PostMessageW(h, kMcuSet, 0, 1));
}

TEST_F(CrossProcess, PeerDyingInsideTheHandlerEndsTheSendAtOnce) {
  Start({Helper(), "--title", "PeerWin", "--die-after-ms", "50"});
  HWND h = WaitFind(u"PeerWin");
  ASSERT_NE(h, 0u);
  auto t = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageW(h, kMcuSet, 0, 1), 0);
  EXPECT_LT(ElapsedMs(t), kBoundMs - 200);
}

TEST_F(CrossProcess, UnansweredSendGivesUpAtTheBoundAndTheProgramGoesOn) {
  Start({Helper(), "--title", "Hung", "--hang"});
  Start({Helper(), "--title", "Alive"});
  HWND hung = WaitFind(u"Hung");
  HWND alive = WaitFind(u"Alive");
  ASSERT_NE(hung, 0u);
  ASSERT_NE(alive, 0u);
  auto t = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageW(hung, kMcuSet, 0, 1), 0);
  int ms = ElapsedMs(t);
  EXPECT_GE(ms, kBoundMs - 20);
  EXPECT_LT(ms, kBoundMs + 400);
  EXPECT_NE(debug_.find("not answered in 600 ms"), std::string::npos) << debug_;
  EXPECT_EQ(SendMessageW(alive, kMcuSet, 0, 1), 2);

  // A broadcast waits for every process, each within the bound.
  t = std::chrono::steady_clock::now();
  SendMessageW(HWND_BROADCAST, kSetupStarted, 3, 6666);
  EXPECT_LT(ElapsedMs(t), kBoundMs + 400);
}

TEST_F(CrossProcess, BroadcastReachesEveryProcessAndASendWaitsForAll) {
  OwnWindow(u"FunSetup");
  std::string logA = dir_ + "/a.log", logB = dir_ + "/b.log";
  Start({Helper(), "--title", "A", "--log", logA});
  Start({Helper(), "--title", "B", "--log", logB});
  ASSERT_NE(WaitFind(u"A"), 0u);
  ASSERT_NE(WaitFind(u"B"), 0u);
  SendMessageW(HWND_BROADCAST, kSetupStarted, 3, 6666);
  // No pumping: the send returned only once both had handled it.
  std::string line = "recv 0x9775 3 6666 " + bus::UniqueName();
  EXPECT_EQ(ReadLines(logA), std::vector<std::string>{line});
  EXPECT_EQ(ReadLines(logB), std::vector<std::string>{line});
  ASSERT_EQ(Of(kSetupStarted).size(), 1u) << "this process's own top-level window gets it too";
  EXPECT_EQ(Of(kSetupStarted)[0].source, 0u);

  PostMessageW(HWND_BROADCAST, kRdsChanged, 1, 8888);
  std::string posted = "recv 0x9524 1 8888 " + bus::UniqueName();
  EXPECT_TRUE(PumpUntil([&] { return LogHas(logA, posted) && LogHas(logB, posted) && !Of(kRdsChanged).empty(); }));
}

TEST_F(CrossProcess, LostBusLeavesOnlyLocalWindows) {
  Start({Helper(), "--title", "PeerWin"});
  HWND h = WaitFind(u"PeerWin");
  ASSERT_NE(h, 0u);
  HWND mine = OwnWindow(u"Mine");
  daemon_->Kill();
  auto t = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageW(h, kMcuSet, 0, 1), 0);
  EXPECT_EQ(FindWindowW(nullptr, u"PeerWin"), 0u);
  EXPECT_EQ(FindWindowW(nullptr, u"Mine"), mine);
  SendMessageW(HWND_BROADCAST, kSetupStarted, 3, 6666);
  EXPECT_LT(ElapsedMs(t), kBoundMs / 3);
  MSG m;
  t = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) PeekMessageW(&m);
  EXPECT_LT(ElapsedMs(t), 100) << "the hung-up socket is out of the loop";
}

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
  EXPECT_EQ(SendMessageW(0x40000001u, kMcuSet, 0, 1), 0);
  SendMessageW(HWND_BROADCAST, kSetupStarted, 3, 6666);
  dbg::SetSink({});
  ResetWindowSystem();
}

}  // namespace
}  // namespace bustest
