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

}  // namespace
}  // namespace bus
