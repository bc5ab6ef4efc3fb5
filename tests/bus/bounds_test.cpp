// What another process can make this one spend: a window list of any length, a list that changes
// as fast as it likes, refused messages by the thousand. Each costs a bounded amount here.
#include <sstream>

#include "platform/bus/peer_table.h"
#include "platform/bus/wire.h"
#include "tests/support/bus_fixture.h"

namespace bustest {
namespace {

class Bounds : public BusFixture {
 protected:
  // The refusals from sender that the debug output counted instead of logging.
  unsigned long Unlogged(const std::string& sender) const {
    unsigned long n = 0;
    const std::string tail = " more refusals from " + sender + " were not logged";
    std::istringstream in(m_debug);
    for (std::string l; std::getline(in, l);)
      if (l.rfind("bus: ", 0) == 0 && l.size() > tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0)
        n += std::stoul(l.substr(5));
    return n;
  }
};

// 200,000 windows in one answer: the lookup reads the first kMaxListedWindows and hands out
// handles for those only (bench/bus/bus_list_bench times it).
TEST_F(Bounds, AHugeWindowListIsReadOnlyUpToItsBound) {
  std::string peer;
  Start({FLOOD_PEER, "--list", "Crowded", "200000"}, &peer);
  ASSERT_FALSE(peer.empty());
  // Under an emulator the peer takes far longer than the usual bound to build its answer;
  // what is checked here is what is read of it, not how fast it comes.
  const int bound = bus::SendTimeoutMs();
  bus::SetSendTimeoutMs(120000);
  HWND h = FindWindowW(nullptr, u"Crowded");
  const size_t listed = h ? bus::WindowsOf(GetWindowProcess(h)).size() : 0;
  bus::SetSendTimeoutMs(bound);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(listed, bus::kMaxListedWindows);
}

// A peer whose every listing names other windows, announced every 10 ms: each re-list costs what
// its bounded list costs, and the table of its windows stays bounded. The table is counted through
// GetWindowProcess, which knows every handle still in it (a gone window's too).
TEST_F(Bounds, AListThatKeepsChangingDoesNotGrowThisProcess) {
  OwnWindow(u"Watcher");
  std::string peer;
  Start({FLOOD_PEER, "--list", "Rotating", "20000", "--rotate", "--every", "10"}, &peer);
  ASSERT_FALSE(peer.empty());
  HWND h = 0;
  ASSERT_TRUE(PumpUntil([&] { return (h = FindWindowW(nullptr, u"Rotating")) != 0; }, 5000));
  const DWORD process = GetWindowProcess(h);
  ASSERT_NE(process, 0u);
  constexpr size_t kRelists = 40;
  ASSERT_TRUE(PumpUntil([&] { return Of(WM_REMOTEWINDOWSCHANGED).size() >= kRelists; }, 40000))
      << "re-lists handled: " << Of(WM_REMOTEWINDOWSCHANGED).size();
  size_t held = 0;
  for (HWND r = bus::PeerTable::kFirstRemoteHandle; r < bus::PeerTable::kFirstRemoteHandle + 20000 * (kRelists + 5); ++r)
    held += GetWindowProcess(r) == process;
  EXPECT_LE(held, bus::PeerTable::kMaxWindowsPerPeer + bus::kMaxListedWindows);
  EXPECT_FALSE(IsWindow(h)) << "the window it first listed is gone from every later list";
}

// 20,000 refused posts at once: a few lines a second, and the count of the rest said once the
// sender's second is over, though it sends nothing more, so that nothing goes unaccounted.
TEST_F(Bounds, RefusalsFromOneSenderAreRationedAndCounted) {
  OwnWindow(u"FunSetup");
  constexpr unsigned kPosts = 20000;
  Child* c = Start({FLOOD_PEER, "--refused", bus::UniqueName(), Arg(kPosts)});
  std::string sender = c->ReadLine(5000);
  ASSERT_EQ(sender.rfind("ready ", 0), 0u) << sender;
  sender = sender.substr(6);
  const std::string line = "bus: dropped post 0x111 to 65535 from " + sender + ": not accepted from outside";
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil([&] { return Count("were not logged") >= 1 && Count(line) + Unlogged(sender) == kPosts; },
                        30000))
      << Count(line) << " lines, " << Unlogged(sender) << " counted";
  const int seconds = ElapsedMs(start) / 1000 + 1;
  EXPECT_LE(Count(line), static_cast<size_t>(10 * (seconds + 1))) << seconds << " s";
  EXPECT_EQ(c->Wait(5000), 0);
}

}  // namespace
}  // namespace bustest
