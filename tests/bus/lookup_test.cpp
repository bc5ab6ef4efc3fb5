// FindWindowW across processes: who may own a trusted title, what a silent process costs, and the
// title names that let a lookup skip every process that does not claim the title.
#include <signal.h>

#include <algorithm>

#include "platform/bus/title_names.h"
#include "platform/bus/trust.h"
#include "tests/support/bus_fixture.h"

namespace bustest {
namespace {

constexpr char16_t kTrusted[] = u"DVDTransferMSGWND";
constexpr char kReserved[] = "org.funsetup.McuTransfer";

class Lookup : public BusFixture {
 protected:
  void TearDown() override {
    bus::ClearTitleTrust();
    BusFixture::TearDown();
  }

  // The unique names the daemon has queued for a name, in its order.
  std::vector<std::string> QueuedOwners(const std::string& name) {
    std::vector<std::string> out;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus::RawConnection(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListQueuedOwners", nullptr, &reply, "s", name.c_str()) >= 0) {
      char** names = nullptr;
      if (sd_bus_message_read_strv(reply, &names) >= 0)
        for (char** p = names; p && *p; ++p) {
          out.emplace_back(*p);
          free(*p);
        }
      free(names);
    }
    sd_bus_message_unref(reply);
    return out;
  }
  std::vector<std::string> Claimants(const std::u16string& title) { return QueuedOwners(bus::TitleNameFor(title)); }
};

enum class Holder { kStandIn, kNobody, kThisProcessWithoutTheTitle };

struct TrustCase {
  const char* name;
  Holder holder;
  bool foundAtAll;
  bool takesTheFirstClaimant;  // else the stand-in
  size_t claimLines;           // debug lines naming the claimants
};
void PrintTo(const TrustCase& c, std::ostream* os) { *os << c.name; }

class TrustedTitle : public Lookup, public ::testing::WithParamInterface<TrustCase> {};

// Two impostors claim the title before anyone else does, so a lookup that took the first claimant
// or the first answer would take one of them.
TEST_P(TrustedTitle, OnlyTheReservedNamesHolderOwnsTheTitleWhileSomeoneHoldsIt) {
  const TrustCase& c = GetParam();
  bus::TrustTitleOnlyFrom(kTrusted, kReserved);
  std::string first, second;
  Start({BUS_PEER_HELPER, "--title", utf::ToUtf8(kTrusted)}, &first);
  Start({BUS_PEER_HELPER, "--title", utf::ToUtf8(kTrusted)}, &second);
  ASSERT_TRUE(PumpUntil([&] { return Claimants(kTrusted).size() == 2; }));
  if (c.holder == Holder::kStandIn) {
    Start({MCU_TRANSFER, "--root", m_dir + "/unit"});
    ASSERT_TRUE(PumpUntil([&] { return !bus::ReservedNameOwner(kReserved).empty(); })) << m_debug;
  } else if (c.holder == Holder::kThisProcessWithoutTheTitle) {
    ASSERT_TRUE(bus::ClaimReservedName(kReserved));
  }
  std::string holder = bus::ReservedNameOwner(kReserved);
  HWND h = WaitFind(kTrusted, c.foundAtAll ? 3000 : 300);
  ASSERT_EQ(h != 0, c.foundAtAll) << m_debug;
  if (c.foundAtAll) {
    EXPECT_EQ(bus::PeerName(GetWindowProcess(h)), c.takesTheFirstClaimant ? first : holder) << m_debug;
  }
  EXPECT_EQ(Count("claimed by " + first + " " + second + ";"), c.claimLines) << m_debug;
}

INSTANTIATE_TEST_SUITE_P(
    Holders, TrustedTitle,
    ::testing::Values(TrustCase{"TheStandInHoldsTheName", Holder::kStandIn, true, false, 0},
                      TrustCase{"NobodyHoldsTheName", Holder::kNobody, true, true, 1},
                      TrustCase{"TheHolderHasNoSuchWindow", Holder::kThisProcessWithoutTheTitle, false, false, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Lookup, AnUntrustedTitleGoesToItsFirstClaimantWithoutALine) {
  std::string first;
  Start({BUS_PEER_HELPER, "--title", "PeerWin"}, &first);
  ASSERT_TRUE(PumpUntil([&] { return Claimants(u"PeerWin").size() == 1; }));
  Start({BUS_PEER_HELPER, "--title", "PeerWin"});
  ASSERT_TRUE(PumpUntil([&] { return Claimants(u"PeerWin").size() == 2; }));
  HWND h = FindWindowW(nullptr, u"PeerWin");
  EXPECT_EQ(bus::PeerName(GetWindowProcess(h)), first);
  EXPECT_EQ(Count("claimed by"), 0u) << m_debug;
}

// A process holding a name and never answering: the bus's bound at most once, then nothing.
TEST_F(Lookup, ASilentProcessCostsOneBoundOnceAndIsHeardAgainWhenItAnswers) {
  Child* quiet = Start({BUS_PEER_HELPER, "--title", "Quiet"});
  HWND h = WaitFind(u"Quiet");
  ASSERT_NE(h, 0u);
  Start({BUS_PEER_HELPER, "--title", "PeerWin"});
  ASSERT_NE(WaitFind(u"PeerWin"), 0u);
  quiet->Signal(SIGSTOP);

  struct Step {
    const char16_t* title;
    bool found;
    bool waitsTheBound;
  };
  const Step steps[] = {
      {u"PeerWin", true, false},   // the silent process claims another title: not asked at all
      {u"Nobody", false, false},   // nobody claims it: the daemon says so
      {u"Quiet", false, true},     // its own title: one bound, and it is remembered as silent
      {u"Quiet", false, false},    // not waited for again
      {u"PeerWin", true, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(utf::ToUtf8(s.title));
    auto t = std::chrono::steady_clock::now();
    HWND found = FindWindowW(nullptr, s.title);
    int ms = ElapsedMs(t);
    EXPECT_EQ(found != 0, s.found);
    if (s.waitsTheBound) {
      EXPECT_GE(ms, kBoundMs - 20);
    } else {
      EXPECT_LT(ms, kBoundMs / 2);
    }
  }
  EXPECT_EQ(Count("did not list its windows"), 1u) << m_debug;

  quiet->Signal(SIGCONT);
  EXPECT_EQ(WaitFind(u"Quiet"), h) << "answering again, it is heard under its old handle";

  // Its answer ended its silence: stopped again, it is waited for again, once.
  quiet->Signal(SIGSTOP);
  auto t = std::chrono::steady_clock::now();
  EXPECT_EQ(FindWindowW(nullptr, u"Quiet"), 0u);
  EXPECT_GE(ElapsedMs(t), kBoundMs - 20);
  EXPECT_EQ(Count("did not list its windows"), 2u) << m_debug;
  quiet->Signal(SIGCONT);
}

// A sent broadcast hears from every process with a top-level window, and from no other.
TEST_F(Lookup, ASentBroadcastWaitsOnceForASilentWindowOwnerAndNeverForAWindowlessProcess) {
  std::string windowless;
  Start({BUS_PEER_HELPER}, &windowless)->Signal(SIGSTOP);
  Child* hung = nullptr;
  struct Step {
    const char* what;
    bool hangAWindowOwnerFirst;
    bool waitsTheBound;
  };
  const Step steps[] = {
      {"a windowless process is not asked", false, false},
      {"a stopped window owner costs the bound", true, true},
      {"once", false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.hangAWindowOwnerFirst) {
      hung = Start({BUS_PEER_HELPER, "--title", "Hung"});
      ASSERT_NE(WaitFind(u"Hung"), 0u);
      hung->Signal(SIGSTOP);
    }
    auto t = std::chrono::steady_clock::now();
    SendMessageW(HWND_BROADCAST, MSG_SETUP_STARTED, SETUP_STARTED_WPARAM, SETUP_STARTED_LPARAM);
    int ms = ElapsedMs(t);
    if (s.waitsTheBound) {
      EXPECT_GE(ms, kBoundMs - 20);
      EXPECT_LT(ms, kBoundMs + 300);
    } else {
      EXPECT_LT(ms, kBoundMs / 2);
    }
  }
}

// The names follow this process's titles: claimed when shown, released when gone.
TEST_F(Lookup, TitleNamesFollowTheWindowsTitles) {
  // Programs in other languages build the name themselves from the interface's description.
  EXPECT_EQ(bus::TitleNameFor(u"FunSetup"), "org.funsetup.Titles.Tfdd4b2e34c9366bb");
  const std::vector<std::string> me{bus::UniqueName()};
  const std::vector<std::string> none;
  HWND a = OwnWindow(u"First");
  HWND b = OwnWindow(u"First");
  EXPECT_EQ(Claimants(u"First"), me) << "one claim for two windows of one title";
  SetWindowTextW(a, u"Second");
  EXPECT_EQ(Claimants(u"First"), me) << "the other window still shows it";
  EXPECT_EQ(Claimants(u"Second"), me);
  DestroyWindow(b);
  EXPECT_EQ(Claimants(u"First"), none);
  SetWindowTextW(a, u"");
  EXPECT_EQ(Claimants(u"Second"), none);
  // A sent broadcast asks the holders of the top-level name: an untitled window counts, no window does not.
  EXPECT_EQ(QueuedOwners(bus::kTopLevelName), me) << "an untitled top-level window";
  DestroyWindow(a);
  EXPECT_EQ(QueuedOwners(bus::kTopLevelName), none) << "no top-level window left";
}

}  // namespace
}  // namespace bustest
