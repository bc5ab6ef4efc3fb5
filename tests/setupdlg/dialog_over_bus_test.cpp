// The real dialog in this process and the real mcu-transfer program in another,
// on a private bus.
#include <signal.h>

#include <chrono>

#include "platform/base/utf.h"
#include "tests/support/bus_fixture.h"
#include "tests/support/dialog_harness.h"

namespace {

using bustest::ElapsedMs;
using bustest::ReadLines;

class DialogOverBus : public bustest::BusFixture {
 protected:
  void SetUp() override {
    BusFixture::SetUp();
    res::RegisterResources();
    root_ = dir_ + "/device";
    std::filesystem::create_directories(root_ + "/NandFlash");
    fs::SetDeviceRoot(root_);
  }

  void StartMcu(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {MCU_TRANSFER, "--root", root_, "--log", Log(), "--bus-timeout-ms", "600"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    mcu_ = Start(argv);
    ASSERT_NE(WaitFind(u"DVDTransferMSGWND"), 0u);
  }
  std::string Log() const { return dir_ + "/mcu.log"; }
  std::vector<std::string> Received() const {
    std::vector<std::string> out;
    for (const std::string& l : ReadLines(Log()))
      if (l.rfind("recv ", 0) == 0) out.push_back(l.substr(0, l.rfind(' ')));
    return out;
  }
  // The dialog's loop, as it would run between user actions.
  bool RunUntil(TestDlg& d, const std::function<bool()>& pred, int timeoutMs = 3000) {
    return PumpUntil([&] {
      d.Pump();
      return pred();
    }, timeoutMs);
  }
  std::vector<unsigned char> SavedRecord() const {
    std::ifstream f(root_ + "/NandFlash/VAQFuns/Settings.ini", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }

  std::string root_;
  bustest::Child* mcu_ = nullptr;
};

TEST_F(DialogOverBus, RepliesFillTheMcuSideAndApplyReachesThePeerInOrder) {
  StartMcu();
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_NE(d.m_hMcuWnd, 0u);
    ASSERT_TRUE(RunUntil(d, [&] { return d.Text(1022) != u""; })) << debug_;
    EXPECT_TRUE(d.Ticked(1008));  // tuner 0
    EXPECT_TRUE(d.Ticked(1000));  // encoder word 0
    EXPECT_TRUE(d.Ticked(1085));
    EXPECT_TRUE(d.Ticked(1099));
    EXPECT_EQ(d.Text(1016), u"10");
    EXPECT_EQ(d.Text(1022), u"10");
    RunUntil(d, [&] { return d.Ticked(1108); });
    EXPECT_TRUE(d.Ticked(1108));

    d.Simulate(1009);
    d.Simulate(1002);
    d.Simulate(1086);
    d.Simulate(1110);
    d.Click(1083);
    d.Click(1006);
    EXPECT_TRUE(RunUntil(d, [&] { return d.Text(1016) == u"10" && d.m_bWaitReply == 0; }));
    RunUntil(d, [&] { return Received().size() >= 12; });
    EXPECT_EQ(d.Text(1019), u"设置成功,重启后生效");
    EXPECT_TRUE(d.Ticked(1009));
    EXPECT_TRUE(d.Ticked(1002));
  };
  dlg.DoModal();
  EXPECT_EQ(Received(), (std::vector<std::string>{
                            "recv 0x9780 0 255", "recv 0x9780 1 255", "recv 0x9780 2 255", "recv 0x9780 3 255",
                            "recv 0x9780 4 255", "recv 0x9780 5 255", "recv 0x9775 3 6666", "recv 0x9780 0 1",
                            "recv 0x9780 1 6", "recv 0x9780 4 1", "recv 0x9780 5 1", "recv 0x9524 0 8888"}));
  auto saved = SavedRecord();
  ASSERT_EQ(saved.size(), 86u);
  EXPECT_EQ(saved[34], 1);
}

TEST_F(DialogOverBus, ApplyCompletesWhenThePeerRepliesFromInsideItsHandler) {
  StartMcu({"--reply=send"});
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_TRUE(RunUntil(d, [&] { return d.Ticked(1008); }));
    d.Simulate(1107);
    auto start = std::chrono::steady_clock::now();
    d.Click(1006);
    EXPECT_LT(ElapsedMs(start), 600);
    // The tuner reply ran inside Apply's send and judged the ticked box.
    EXPECT_EQ(d.Text(1019), u"设置成功,重启后生效");
  };
  dlg.DoModal();
  EXPECT_FALSE(SavedRecord().empty());
}

struct Gone {
  const char* name;
  bool kill;  // else the peer hangs in its handler
};

class UnansweredPeer : public DialogOverBus, public ::testing::WithParamInterface<Gone> {};

TEST_P(UnansweredPeer, ApplyStillSavesAndReportsWithinTheBound) {
  if (GetParam().kill) {
    StartMcu();
  } else {
    Start({BUS_PEER_HELPER, "--title", "DVDTransferMSGWND", "--hang"});
    ASSERT_NE(WaitFind(u"DVDTransferMSGWND"), 0u);
  }
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_NE(d.m_hMcuWnd, 0u);
    RunUntil(d, [&] { return d.Ticked(1008); }, GetParam().kill ? 3000 : 0);
    if (GetParam().kill) {
      mcu_->Signal(SIGKILL);
      mcu_->Wait(3000);
    }
    d.Simulate(1000);
    d.Simulate(1008);
    auto start = std::chrono::steady_clock::now();
    d.Click(1006);
    int elapsed = ElapsedMs(start);
    // Four sends, each given up at the bound at most.
    EXPECT_LT(elapsed, 4 * kBoundMs + 1000);
    if (GetParam().kill) {
      EXPECT_LT(elapsed, kBoundMs);
    }
    EXPECT_EQ(d.Text(1019), u"设置成功,重启后生效");
  };
  dlg.DoModal();
  EXPECT_EQ(SavedRecord().size(), 86u);
}

INSTANTIATE_TEST_SUITE_P(Peers, UnansweredPeer, ::testing::Values(Gone{"killed", true}, Gone{"hanging", false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(DialogOverBus, AThirdProcessCanNeitherReplyForTheMcuNorClickBoxes) {
  StartMcu();
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_TRUE(RunUntil(d, [&] { return d.Ticked(1008) && d.Text(1022) != u""; }));
    bool usbBefore = d.Ticked(1083);
    // Tuner report 2, a click on "USB开启" and a label change, from a process that is not the MCU's.
    Start({BUS_PEER_HELPER, "--send", "FunSetup", "0x9781", "0", "2", "--send", "FunSetup", "0x111", "1083", "0",
           "--post", "FunSetup", "0x111", "1083", "0", "--send", "FunSetup", "0xC", "0", "0", "--exit"});
    RunUntil(d, [&] { return debug_.find("ignored") != std::string::npos; });
    RunUntil(d, [&] { return false; }, 300);
    EXPECT_TRUE(d.Ticked(1008));
    EXPECT_FALSE(d.Ticked(1010));
    EXPECT_EQ(d.Ticked(1083), usbBefore);
    EXPECT_EQ(::GetWindowTextW(d.m_hWnd), u"FunSetup");
  };
  dlg.DoModal();
  EXPECT_NE(debug_.find("MSG_MCUSETRETURN from process"), std::string::npos) << debug_;
  EXPECT_NE(debug_.find("not accepted from outside"), std::string::npos) << debug_;
}

}  // namespace
