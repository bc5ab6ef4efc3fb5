// The real mcu-transfer program on a private bus, with this process as the dialog.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/bus_fixture.h"

namespace bustest {
namespace {

class McuTransfer : public BusFixture {
 protected:
  HWND StartMcu(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {MCU_TRANSFER, "--root", Root(), "--log", Log(), "--bus-timeout-ms", "600"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    m_mcu = Start(argv);
    HWND h = WaitFind(MCU_WINDOW_NAME);
    EXPECT_NE(h, 0u);
    return h;
  }
  void StopMcu() {
    m_mcu->Signal(SIGTERM);
    EXPECT_EQ(m_mcu->Wait(3000), 0) << "ends cleanly on SIGTERM";
  }
  std::string Root() const { return m_dir + "/root"; }
  std::string Log() const { return m_dir + "/mcu.log"; }
  std::vector<std::pair<WPARAM, LPARAM>> Replies() const {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const Received& r : Of(MSG_MCUSETRETURN)) out.emplace_back(r.wParam, r.lParam);
    return out;
  }
  bool WaitReplies(size_t n, int timeoutMs = 3000) {
    return PumpUntil([&] { return Of(MSG_MCUSETRETURN).size() >= n; }, timeoutMs);
  }
  void QueryAll(HWND mcu) {
    for (WPARAM item = 0; item < mcu::kItemCount; ++item) PostMessageW(mcu, MSG_MCUSET, item, MCU_QUERY);
  }

  Child* m_mcu = nullptr;
};

using ReplyList = std::vector<std::pair<WPARAM, LPARAM>>;
const ReplyList kInitialValues = {{0, 0}, {1, 0}, {2, 10}, {3, 10}, {4, 0}, {5, 1}};

struct StartupCase {
  const char* name;
  bool titledBeforeQueries;
  bool announces;  // sends MSG_SETUP_STARTED once titled
};
// Test listings show the case's name, not its bytes.
void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }

class StartupQueries : public McuTransfer, public ::testing::WithParamInterface<StartupCase> {};

// The dialog posts its six queries before it has its title; every reply must still reach it.
TEST_P(StartupQueries, EveryReplyReachesTheDialogFromTheTransferProcess) {
  const StartupCase& c = GetParam();
  HWND dialog = OwnWindow(c.titledBeforeQueries ? SETUP_WINDOW_TITLE : u"");
  HWND mcu = StartMcu();
  ASSERT_NE(mcu, 0u);
  QueryAll(mcu);
  if (!c.titledBeforeQueries) {
    ASSERT_TRUE(PumpUntil([&] {
      int kept = 0;
      for (const std::string& l : ReadLines(Log())) kept += l.rfind("reply pending", 0) == 0;
      return kept == 6;
    }));
    EXPECT_TRUE(Replies().empty());
    SetWindowTextW(dialog, SETUP_WINDOW_TITLE);
    if (c.announces) SendMessageW(HWND_BROADCAST, MSG_SETUP_STARTED, SETUP_STARTED_WPARAM, SETUP_STARTED_LPARAM);
  }
  ASSERT_TRUE(WaitReplies(6)) << "got " << Replies().size();
  EXPECT_EQ(Replies(), kInitialValues);
  for (const Received& r : Of(MSG_MCUSETRETURN)) {
    EXPECT_EQ(r.hwnd, dialog);
    EXPECT_EQ(r.source, GetWindowProcess(mcu)) << "the daemon-verified sender";
  }
  EXPECT_TRUE(LogHas(Log(), RecvLine(MSG_MCUSET, MCU_ITEM_TUNER, MCU_QUERY) + " " + bus::UniqueName()));
}

INSTANTIATE_TEST_SUITE_P(Orders, StartupQueries,
                         ::testing::Values(StartupCase{"TitledFirst", true, true},
                                           StartupCase{"TitledLaterAndAnnounced", false, true},
                                           StartupCase{"TitledLaterSilently", false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(McuTransfer, SetsAreStoredAndSurviveARestart) {
  OwnWindow(SETUP_WINDOW_TITLE);
  HWND mcu = StartMcu();
  const ReplyList sets = {{0, 3}, {1, 78}, {2, 14}, {3, -3}, {4, 1}, {5, 0}};
  for (auto [item, value] : sets) {
    SendMessageW(mcu, MSG_MCUSET, item, value);
    EXPECT_TRUE(Replies().size() < sets.size()) << "a posted reply waits for the loop, not for the send";
  }
  ASSERT_TRUE(WaitReplies(6));
  EXPECT_EQ(Replies(), sets) << "each set answers with the stored value";
  StopMcu();

  std::vector<std::string> file = ReadLines(Root() + "/NandFlash/McuTransfer/values.txt");
  EXPECT_EQ(file, (std::vector<std::string>{"tuner 3", "encoder 78", "fm_sens 14", "am_sens -3", "rear 1",
                                            "control_vol 0"}));
  m_received.clear();
  mcu = StartMcu();
  QueryAll(mcu);
  ASSERT_TRUE(WaitReplies(6));
  EXPECT_EQ(Replies(), sets);
}

// Run as root on a root the unit's user owns, the stand-in leaves that user its lock and its
// values, folders included.
TEST_F(McuTransfer, RunAsRootLeavesWhatItCreatesToTheRootsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a root to another user";
  constexpr uid_t kUser = 65534;
  constexpr gid_t kGroup = 65534;
  std::filesystem::create_directories(Root());
  ASSERT_EQ(::chown(Root().c_str(), kUser, kGroup), 0);
  OwnWindow(SETUP_WINDOW_TITLE);
  HWND mcu = StartMcu();
  SendMessageW(mcu, MSG_MCUSET, 0, 3);
  ASSERT_TRUE(WaitReplies(1));
  StopMcu();
  ASSERT_TRUE(std::filesystem::exists(Root() + "/NandFlash/McuTransfer/values.txt"));
  for (const auto& e : std::filesystem::recursive_directory_iterator(Root())) {
    struct stat st {};
    ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser) << e.path();
    EXPECT_EQ(st.st_gid, kGroup) << e.path();
  }
}

TEST_F(McuTransfer, ReplySentFromInsideItsHandlerArrivesBeforeTheSendReturns) {
  OwnWindow(SETUP_WINDOW_TITLE);
  HWND mcu = StartMcu({"--reply=send"});
  EXPECT_EQ(SendMessageW(mcu, MSG_MCUSET, 0, 2), 0);
  ASSERT_EQ(Replies(), (ReplyList{{0, 2}})) << "handled while this process waited, without a deadlock";
  EXPECT_EQ(Of(MSG_MCUSETRETURN)[0].source, GetWindowProcess(mcu));
  EXPECT_TRUE(LogHas(Log(), "reply send 0 2"));
}

TEST_F(McuTransfer, WrongTunerReportsAnotherIndex) {
  OwnWindow(SETUP_WINDOW_TITLE);
  HWND mcu = StartMcu({"--wrong-tuner"});
  SendMessageW(mcu, MSG_MCUSET, 0, 1);
  SendMessageW(mcu, MSG_MCUSET, 2, 5);
  ASSERT_TRUE(WaitReplies(2));
  EXPECT_EQ(Replies(), (ReplyList{{0, 2}, {2, 5}}));
}

TEST_F(McuTransfer, NoReplyModeStoresButStaysSilent) {
  OwnWindow(SETUP_WINDOW_TITLE);
  HWND mcu = StartMcu({"--reply=none"});
  SendMessageW(mcu, MSG_MCUSET, 3, 7);
  EXPECT_FALSE(WaitReplies(1, 300));
  EXPECT_TRUE(LogHas(Log(), "reply none 3 7"));
  // Written once the sets pause, and synced: on a loaded machine that can take a while.
  EXPECT_TRUE(PumpUntil([&] { return LogHas(Root() + "/NandFlash/McuTransfer/values.txt", "am_sens 7"); }));
}

TEST_F(McuTransfer, SlowTransferProcessCostsTheSenderOnlyTheBound) {
  OwnWindow(SETUP_WINDOW_TITLE);
  HWND mcu = StartMcu({"--delay-ms", "1200"});
  auto t = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageW(mcu, MSG_MCUSET, 2, 11), 0);
  int ms = ElapsedMs(t);
  EXPECT_GE(ms, kBoundMs - 20);
  EXPECT_LT(ms, kBoundMs + 400);
  ASSERT_TRUE(WaitReplies(1, 3000)) << "the late reply still arrives and is handled";
  EXPECT_EQ(Replies(), (ReplyList{{2, 11}}));
}

TEST_F(McuTransfer, UnknownItemsAreLoggedAndIgnored) {
  OwnWindow(SETUP_WINDOW_TITLE);
  HWND mcu = StartMcu();
  SendMessageW(mcu, MSG_MCUSET, 6, 1);
  PostMessageW(mcu, MSG_MCUSET, 0xFFFFFFFFu, MCU_QUERY);
  // A posted message waits behind any sent one, so its line comes before the last send.
  ASSERT_TRUE(PumpUntil([&] { return LogHas(Log(), "unknown item 4294967295"); }));
  SendMessageW(mcu, MSG_MCUSET, 5, 0);  // answered, and after anything the two before it sent
  ASSERT_TRUE(WaitReplies(1));
  EXPECT_EQ(Replies(), (ReplyList{{5, 0}}));
  EXPECT_TRUE(LogHas(Log(), "unknown item 6"));
}

// The MCU keeps what it has for a value out of range, says so, and answers what it has.
TEST_F(McuTransfer, OutOfRangeSetsAreRefusedAndAnsweredWithTheCurrentValue) {
  OwnWindow(SETUP_WINDOW_TITLE);
  HWND mcu = StartMcu();
  SendMessageW(mcu, MSG_MCUSET, MCU_ITEM_TUNER, 2);
  SendMessageW(mcu, MSG_MCUSET, MCU_ITEM_TUNER, 1005591473);
  SendMessageW(mcu, MSG_MCUSET, MCU_ITEM_PANEL_KEYS, 0x80);
  ASSERT_TRUE(WaitReplies(3));
  EXPECT_EQ(Replies(), (ReplyList{{0, 2}, {0, 2}, {1, 0}}));
  EXPECT_TRUE(LogHas(Log(), "refused tuner 1005591473: takes 0 to 3"));
  EXPECT_TRUE(LogHas(Log(), "refused encoder 128: takes bits 0x4f"));
  StopMcu();
  EXPECT_TRUE(LogHas(Root() + "/NandFlash/McuTransfer/values.txt", "tuner 2"));
}

// 100,000 sets and queries while no dialog has its title: the stand-in keeps one answer per
// item for this asker, and writes its values a handful of times, not once per set. A flood that
// never pauses is still written once a second, so the count allowed grows with how long this
// machine took for it (a second or two natively, 15-25 under emulation).
TEST_F(McuTransfer, AFloodCostsAFewWritesAndKeepsOnlyTheLatestAnswers) {
  HWND dialog = OwnWindow(u"");
  HWND mcu = StartMcu();
  const auto start = std::chrono::steady_clock::now();
  constexpr int kSets = 100000;
  std::array<LPARAM, mcu::kItemCount> latest = {0, 0, 10, 10, 0, 1};
  for (int i = 0; i < kSets; ++i) {
    const WPARAM item = static_cast<WPARAM>(i % mcu::kItemCount);
    const LPARAM value = i % 7 == 6 ? MCU_QUERY : static_cast<LPARAM>(i / mcu::kItemCount % 2);
    if (value != MCU_QUERY) latest[item] = value;
    PostMessageW(mcu, MSG_MCUSET, item, value);
  }
  PostMessageW(mcu, MSG_MCUSET, MCU_ITEM_FM_SENS, -7);  // the last one, so its write ends the flood
  latest[MCU_ITEM_FM_SENS] = -7;
  const std::string values = Root() + "/NandFlash/McuTransfer/values.txt";
  ASSERT_TRUE(PumpUntil([&] { return LogHas(values, "fm_sens -7"); }, 50000));
  const int floodSeconds = ElapsedMs(start) / 1000;
  int saves = 0;
  for (const std::string& l : ReadLines(Log())) saves += l == "saved values";
  EXPECT_LE(saves, 10 + floodSeconds) << "coalesced, not one write per set; the flood took " << floodSeconds << " s";
  RecordProperty("saves", saves);

  SetWindowTextW(dialog, SETUP_WINDOW_TITLE);
  SendMessageW(HWND_BROADCAST, MSG_SETUP_STARTED, SETUP_STARTED_WPARAM, SETUP_STARTED_LPARAM);
  ASSERT_TRUE(WaitReplies(mcu::kItemCount));
  PumpUntil([] { return false; }, 200);  // anything more would arrive now
  ReplyList replies = Replies();
  ASSERT_EQ(replies.size(), static_cast<size_t>(mcu::kItemCount)) << "one kept answer per item and asker";
  std::sort(replies.begin(), replies.end());
  for (WPARAM item = 0; item < mcu::kItemCount; ++item)
    EXPECT_EQ(replies[item], std::make_pair(item, latest[item])) << "the latest answer for item " << item;
}

// Sets that never pause for the save delay still get written, within about a second of the first.
TEST_F(McuTransfer, ASteadyStreamOfSetsIsStillWrittenWithinASecond) {
  HWND mcu = StartMcu({"--reply=none", "--save-delay-ms", "50"});
  bool saved = false;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; !saved && ElapsedMs(start) < 4000; ++i) {
    PostMessageW(mcu, MSG_MCUSET, MCU_ITEM_REAR, i % 2);  // each one a change, each well inside the delay
    bus::Pump(5);
    saved = LogHas(Log(), "saved values");
  }
  EXPECT_TRUE(saved) << "no write while the sets kept coming";
}

// Values are written after the handler has answered; a stop before that write still keeps them.
TEST_F(McuTransfer, ValuesSurviveACleanStopBeforeTheirDelayedWrite) {
  OwnWindow(SETUP_WINDOW_TITLE);
  HWND mcu = StartMcu({"--save-delay-ms", "60000"});
  SendMessageW(mcu, MSG_MCUSET, MCU_ITEM_AM_SENS, -42);
  ASSERT_TRUE(WaitReplies(1));
  const std::string values = Root() + "/NandFlash/McuTransfer/values.txt";
  EXPECT_FALSE(LogHas(values, "am_sens -42")) << "not written inside the send";
  StopMcu();
  EXPECT_TRUE(LogHas(values, "am_sens -42"));
  EXPECT_TRUE(LogHas(Log(), "saved values"));
}

TEST(McuTransferCommandLine, HelpAndBadArguments) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string firstLine;
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: mcu-transfer"},
      {{"--version"}, 0, "mcu-transfer 1."},
      {{"--root", ""}, 2, ""},
      {{"--reply=maybe"}, 2, ""},
      {{"--delay-ms", "soon"}, 2, ""},
      {{"--bus-timeout-ms", "0"}, 2, ""},
      {{"--frobnicate"}, 2, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {MCU_TRANSFER};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto child = Child::Start(argv, "unix:path=/nonexistent");
    ASSERT_TRUE(child);
    std::string first = child->ReadLine(3000);
    EXPECT_EQ(child->Wait(3000), c.status) << c.args[0];
    EXPECT_EQ(first.rfind(c.firstLine, 0), 0u) << first;
  }
}

// Without --root the stand-in uses the dialog's default root, so the two meet on one unit.
TEST_F(McuTransfer, WithoutARootItUsesTheDialogsDefault) {
  const std::string state = m_dir + "/state";
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  Child* child = Start({MCU_TRANSFER, "--log", Log()});
  unsetenv("XDG_STATE_HOME");
  const std::string lock = state + "/funsetup/device/.mcu-transfer.lock";
  bool locked = false;
  for (int i = 0; i < 200 && !locked; ++i) {
    locked = std::filesystem::exists(lock);
    if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(locked) << lock;
  child->Signal(SIGTERM);
  EXPECT_EQ(child->Wait(5000), 0);
}

}  // namespace
}  // namespace bustest
