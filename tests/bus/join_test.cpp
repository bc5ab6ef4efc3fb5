// Joining the bus: names another process took first do not keep a program out, the MCU transfer
// process holds its reserved name, and a program that cannot join says why.
#include <systemd/sd-bus.h>

#include <string>

#include "platform/bus/names.h"
#include "tests/support/bus_fixture.h"

namespace bustest {
namespace {

// How many of the unique names that come next a squatter takes.
constexpr int kSquatted = 20;

class Join : public BusFixture {
 protected:
  void TearDown() override {
    sd_bus_flush_close_unref(m_squatter);
    BusFixture::TearDown();
  }

  // A connection that claims the preferred names of the next kSquatted processes to join, as a
  // hostile client on a plain session bus can.
  void SquatTheNextNames() {
    ASSERT_GE(sd_bus_new(&m_squatter), 0);
    ASSERT_GE(sd_bus_set_address(m_squatter, m_daemon->Address().c_str()), 0);
    ASSERT_GE(sd_bus_set_bus_client(m_squatter, 1), 0);
    ASSERT_GE(sd_bus_start(m_squatter), 0);
    const char* unique = nullptr;
    ASSERT_GE(sd_bus_get_unique_name(m_squatter, &unique), 0);
    std::string u = unique;  // ":1.N"
    size_t dot = u.rfind('.');
    std::string stem = std::string(bus::kNamePrefix) + ".U" + u.substr(1, dot - 1) + "_";
    int next = std::stoi(u.substr(dot + 1)) + 1;
    for (int i = 0; i < kSquatted; ++i)
      ASSERT_GE(sd_bus_request_name(m_squatter, (stem + std::to_string(next + i)).c_str(), 0), 0);
  }

  sd_bus* m_squatter = nullptr;
};

TEST_F(Join, SquattedNamesDoNotKeepTheDialogAndTheStandInApart) {
  SquatTheNextNames();
  bus::Disconnect();
  m_debug.clear();
  // This process plays the dialog and joins again, now behind the squatter.
  ASSERT_TRUE(bus::ConnectTo(m_daemon->Address())) << m_debug;
  EXPECT_NE(m_debug.find("is held by another process; taking another name"), std::string::npos) << m_debug;
  OwnWindow(u"FunSetup");
  std::string root = m_dir + "/root", log = m_dir + "/mcu.log";
  Child* standIn = Start({MCU_TRANSFER, "--root", root, "--log", log});

  HWND mcu = WaitFind(MCU_WINDOW_NAME, 5000);
  ASSERT_NE(mcu, 0u) << "the stand-in joined despite the squatter\n" << m_debug;
  EXPECT_TRUE(standIn->Running());
  EXPECT_EQ(bus::ReservedNameOwner(mcu::kMcuReservedBusName), bus::PeerName(GetWindowProcess(mcu)));
  // A round trip: the query reaches the stand-in and its answer finds this process's FunSetup.
  PostMessageW(mcu, MSG_MCUSET, MCU_ITEM_FM_SENS, MCU_QUERY);
  ASSERT_TRUE(PumpUntil([&] { return !Of(MSG_MCUSETRETURN).empty(); }, 5000)) << m_debug;
  EXPECT_EQ(Of(MSG_MCUSETRETURN)[0].wParam, MCU_ITEM_FM_SENS);
  EXPECT_EQ(Of(MSG_MCUSETRETURN)[0].source, GetWindowProcess(mcu));
}

TEST_F(Join, AReservedNameHasOneHolder) {
  const std::string name = "org.funsetup.TestReserved";
  EXPECT_EQ(bus::ReservedNameOwner(name), "") << "nobody holds it yet";
  ASSERT_TRUE(bus::ClaimReservedName(name)) << m_debug;
  EXPECT_EQ(bus::ReservedNameOwner(name), bus::UniqueName());
  EXPECT_TRUE(bus::ClaimReservedName(name)) << "claiming it again is no failure";

  // A second process cannot take it over or queue behind the holder.
  sd_bus* other = nullptr;
  ASSERT_GE(sd_bus_new(&other), 0);
  sd_bus_set_address(other, m_daemon->Address().c_str());
  sd_bus_set_bus_client(other, 1);
  ASSERT_GE(sd_bus_start(other), 0);
  EXPECT_EQ(sd_bus_request_name(other, name.c_str(), 0), -EEXIST);
  sd_bus_flush_close_unref(other);
  EXPECT_EQ(bus::ReservedNameOwner(name), bus::UniqueName());

  bus::Disconnect();
  ASSERT_TRUE(bus::ConnectTo(m_daemon->Address()));
  EXPECT_EQ(bus::ReservedNameOwner(name), "") << "the name went with its holder";
}

TEST_F(Join, AClaimThatFailsSaysWhoHoldsTheName) {
  sd_bus* other = nullptr;
  ASSERT_GE(sd_bus_new(&other), 0);
  sd_bus_set_address(other, m_daemon->Address().c_str());
  sd_bus_set_bus_client(other, 1);
  ASSERT_GE(sd_bus_start(other), 0);
  const char* otherName = nullptr;
  sd_bus_get_unique_name(other, &otherName);
  ASSERT_GE(sd_bus_request_name(other, mcu::kMcuReservedBusName, 0), 0);
  EXPECT_FALSE(bus::ClaimReservedName(mcu::kMcuReservedBusName));
  EXPECT_NE(m_debug.find(std::string("bus: cannot hold ") + mcu::kMcuReservedBusName + ": held by " + otherName),
            std::string::npos)
      << m_debug;
  EXPECT_EQ(bus::ReservedNameOwner(mcu::kMcuReservedBusName), otherName);
  sd_bus_flush_close_unref(other);
}

TEST_F(Join, TheStandInSaysWhichBusItCouldNotJoin) {
  std::string root = m_dir + "/root";
  // Through a shell, so that its error output reads as lines too.
  auto c = Child::Start({"/bin/sh", "-c", std::string(MCU_TRANSFER) + " --root " + root + " 2>&1"},
                        "unix:path=/nonexistent/bus-socket");
  ASSERT_TRUE(c);
  std::string said;
  for (std::string l; (l = c->ReadLine(5000)) != "";)
    if (l.rfind("mcu-transfer: ", 0) == 0) said = l;
  EXPECT_EQ(said.rfind("mcu-transfer: no bus to join at unix:path=/nonexistent/bus-socket (", 0), 0u) << said;
  EXPECT_EQ(c->Wait(5000), 1);
}

TEST(JoinWithoutBus, TheReasonNamesTheMissingBus) {
  std::string debug, why;
  dbg::SetSink([&](const std::u16string& s) { debug += utf::ToUtf8(s); });
  EXPECT_FALSE(bus::ConnectTo("unix:path=/nonexistent/bus-socket", &why));
  EXPECT_EQ(why.rfind("no bus to join at unix:path=/nonexistent/bus-socket (", 0), 0u) << why;
  EXPECT_NE(debug.find(why), std::string::npos) << "the debug line gives the same reason\n" << debug;
  EXPECT_FALSE(bus::ClaimReservedName(mcu::kMcuReservedBusName));
  EXPECT_EQ(bus::ReservedNameOwner(mcu::kMcuReservedBusName), "");
  dbg::SetSink({});
}

}  // namespace
}  // namespace bustest
