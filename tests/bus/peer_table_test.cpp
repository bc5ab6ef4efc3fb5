#include "platform/bus/peer_table.h"

#include <gtest/gtest.h>

#include "platform/win/win.h"

namespace bus {
namespace {

TEST(PeerTable, IdsAndHandlesAreStableAndNeverReused) {
  PeerTable t;
  DWORD a = t.IdOf(":1.4"), b = t.IdOf(":1.9");
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(t.IdOf(":1.4"), a);
  EXPECT_EQ(t.NameOf(b), ":1.9");
  // Ids 1 and 2 are given out so far; 0 and 3 name no peer and read as an empty string.
  EXPECT_EQ(t.NameOf(0), "");
  EXPECT_EQ(t.NameOf(3), "");

  // Both peers may use the same handle number for their own windows.
  HWND ha = t.LocalHandle(a, 0x10000), hb = t.LocalHandle(b, 0x10000);
  EXPECT_NE(ha, hb);
  EXPECT_GE(ha, PeerTable::kFirstRemoteHandle);
  EXPECT_EQ(t.LocalHandle(a, 0x10000), ha);
  ASSERT_NE(t.Lookup(hb), nullptr);
  EXPECT_EQ(t.Lookup(hb)->peer, b);
  EXPECT_EQ(t.Lookup(hb)->remote, 0x10000u);
  EXPECT_EQ(t.Lookup(0x10000), nullptr) << "a local handle is not a remote one";

  t.MarkGone(":1.4");
  EXPECT_TRUE(t.IsGone(a));
  EXPECT_FALSE(t.IsGone(b));
  EXPECT_TRUE(t.IsGone(0));
  EXPECT_EQ(t.IdOf(":1.4"), a) << "a gone name keeps its id";
}

TEST(PeerTable, AListingDecidesWhichWindowsOfThatPeerAreLive) {
  PeerTable t;
  DWORD a = t.IdOf(":1.4"), b = t.IdOf(":1.9");
  HWND a1 = t.LocalHandle(a, 0x10000), a2 = t.LocalHandle(a, 0x10001), b1 = t.LocalHandle(b, 0x10000);
  // A listing carries the peer's own numbers, not local handles: naming 0x10001 keeps a2 and, by
  // leaving out 0x10000, ends a1.
  t.Listed(a, {0x10001});
  EXPECT_FALSE(t.IsLive(a1)) << "left out of its peer's listing";
  EXPECT_TRUE(t.IsLive(a2));
  EXPECT_TRUE(t.IsLive(b1)) << "another peer's window with the same number is not touched";
  EXPECT_EQ(t.LocalHandle(a, 0x10000), a1);
  EXPECT_TRUE(t.IsLive(a1)) << "handed out from a later listing, it is there again";
  t.MarkGone(":1.9");
  EXPECT_FALSE(t.IsLive(b1)) << "gone with its process";
  EXPECT_FALSE(t.IsLive(0x10000)) << "not one of ours";
}

// A new daemon hands out the old unique names again: after a rejoin the same name is another
// process, and nothing of the old one is live.
TEST(PeerTable, AfterARejoinEveryNameIsANewProcess) {
  PeerTable t;
  DWORD old = t.IdOf(":1.4");
  HWND h = t.LocalHandle(old, 0x10000);
  t.ForgetEveryone();
  EXPECT_TRUE(t.IsGone(old));
  EXPECT_FALSE(t.IsLive(h));
  DWORD fresh = t.IdOf(":1.4");
  EXPECT_NE(fresh, old);
  EXPECT_FALSE(t.IsGone(fresh));
  EXPECT_NE(t.LocalHandle(fresh, 0x10000), h);
  EXPECT_EQ(t.NameOf(old), ":1.4") << "the old id still names what it was";
}

// A peer that keeps listing new windows: the table keeps what the latest listing holds and a
// bounded number of gone ones, and a listing of many windows is handled in linear time.
TEST(PeerTable, ListingsThatRotateDoNotGrowTheTable) {
  PeerTable t;
  DWORD a = t.IdOf(":1.4"), b = t.IdOf(":1.9");
  HWND kept = t.LocalHandle(b, 7);
  HWND firstOfA = t.LocalHandle(a, 1);
  HWND next = 0;
  for (HWND round = 0; round < 50; ++round) {
    std::vector<HWND> listed;
    for (HWND i = 0; i < 1000; ++i) {
      listed.push_back(round * 1000 + i + 1);
      next = t.LocalHandle(a, listed.back());
    }
    t.Listed(a, listed);
  }
  EXPECT_TRUE(t.IsLive(next));
  EXPECT_FALSE(t.IsLive(firstOfA));
  EXPECT_TRUE(t.IsLive(kept)) << "another peer's windows are not touched";
  // A handle of a window that stayed listed stays the same; a forgotten one never comes back to life.
  EXPECT_EQ(t.LocalHandle(a, 50000), next);
  EXPECT_FALSE(t.IsLive(firstOfA));
  size_t held = 0;
  for (HWND h = PeerTable::kFirstRemoteHandle; h <= next; ++h) held += t.Lookup(h) != nullptr;
  EXPECT_LE(held, PeerTable::kMaxWindowsPerPeer + 1000 + 1);
}

// Silence is per process and ends with any sign of life; nothing that was never met is silent.
TEST(PeerTable, SilenceBelongsToOneProcessUntilItIsHeard) {
  PeerTable t;
  DWORD a = t.IdOf(":1.4"), b = t.IdOf(":1.9");
  struct Step {
    const char* what;
    void (PeerTable::*act)(DWORD);
    DWORD on;
    bool aSilent, bSilent;
  };
  // The steps share one table, so their order matters: each row's expectations include the silence
  // left by the rows before it.
  const Step steps[] = {
      {"a misses a bound", &PeerTable::MarkSilent, a, true, false},
      {"hearing from b leaves a silent", &PeerTable::Heard, b, true, false},
      {"b misses one too", &PeerTable::MarkSilent, b, true, true},
      {"a answers", &PeerTable::Heard, a, false, true},
      {"an id never given out", &PeerTable::MarkSilent, 7, false, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    (t.*s.act)(s.on);
    EXPECT_EQ(t.IsSilent(a), s.aSilent);
    EXPECT_EQ(t.IsSilent(b), s.bSilent);
  }
  EXPECT_FALSE(t.IsSilent(0));
  EXPECT_FALSE(t.IsSilent(7));
}

TEST(PeerTable, AnAbsentTitleIsForgottenOnAnyChangeAndOnlyWindowsHeldCount) {
  PeerTable t;
  DWORD a = t.IdOf(":1.4"), b = t.IdOf(":1.9");
  t.NoteAbsent(u"FunSetup", t.ChangeCount());
  EXPECT_TRUE(t.IsKnownAbsent(u"FunSetup"));
  EXPECT_FALSE(t.IsKnownAbsent(u"Other"));
  t.WindowsChangedSomewhere();
  EXPECT_FALSE(t.IsKnownAbsent(u"FunSetup"));

  // A lookup that began before a change (its claim read while the lookup waited) notes nothing.
  unsigned atStart = t.ChangeCount();
  // This moves the count past atStart, so the note that follows is already out of date and has to
  // be dropped.
  t.WindowsChangedSomewhere();
  t.NoteAbsent(u"FunSetup", atStart);
  EXPECT_FALSE(t.IsKnownAbsent(u"FunSetup"));

  // Having an id is not enough: a counts as a window owner once LocalHandle has run for it.
  EXPECT_FALSE(t.HasWindows(a));
  t.LocalHandle(a, 0x10000);
  EXPECT_TRUE(t.HasWindows(a));
  EXPECT_FALSE(t.HasWindows(b)) << "only the peer whose window it is";
}

}  // namespace
}  // namespace bus
