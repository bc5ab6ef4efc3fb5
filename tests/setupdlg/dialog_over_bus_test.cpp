// The real dialog in this process and the real mcu-transfer program in another,
// on a private bus.
#include <signal.h>

#include <algorithm>
#include <chrono>

#include "mcu/mcu_protocol.h"
#include "platform/base/utf.h"
#include "res/control_ids.h"
#include "settings/option_index.h"
#include "settings/settings_record.h"
#include "tests/support/bus_fixture.h"
#include "tests/support/dialog_harness.h"
#include "tests/support/settings_record.h"

namespace {

using bustest::Arg;
using bustest::ElapsedMs;
using bustest::ReadLines;
using bustest::RecvLine;

constexpr char16_t kSaved[] = u"设置成功,重启后生效";

class DialogOverBus : public bustest::BusFixture {
 protected:
  void SetUp() override {
    BusFixture::SetUp();
    res::RegisterResources();
    m_root = m_dir + "/device";
    std::filesystem::create_directories(m_root + "/NandFlash");
    fs::SetDeviceRoot(m_root);
  }

  void StartMcu(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {MCU_TRANSFER, "--root", m_root, "--log", Log(), "--bus-timeout-ms",
                                     Arg(kBoundMs)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    m_mcu = Start(argv);
    ASSERT_NE(WaitFind(MCU_WINDOW_NAME), 0u);
  }
  std::string Log() const { return m_dir + "/mcu.log"; }
  // What the stand-in received, in the order it handled it, without the senders.
  std::vector<std::string> Received() const {
    std::vector<std::string> out;
    for (const std::string& l : ReadLines(Log()))
      if (l.rfind("recv ", 0) == 0) out.push_back(l.substr(0, l.rfind(' ')));
    return out;
  }
  // The dialog has handled the MCU's reply for this item.
  bool Replied(WPARAM item) const {
    return m_debug.find("MSG_MCUSETRETURN  " + std::to_string(item) + ",") != std::string::npos;
  }
  // The dialog's loop, as it would run between user actions.
  bool RunUntil(TestDlg& d, const std::function<bool()>& pred, int timeoutMs = 3000) {
    return PumpUntil([&] {
      d.Pump();
      return pred();
    }, timeoutMs);
  }
  std::vector<unsigned char> SavedRecord() const {
    std::ifstream f(test_support::SettingsIni(m_root), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }

  std::string m_root;
  bustest::Child* m_mcu = nullptr;
};

TEST_F(DialogOverBus, RepliesFillTheMcuSideAndApplyReachesThePeerInOrder) {
  StartMcu();
  const std::vector<std::string> queries = {
      RecvLine(MSG_MCUSET, MCU_ITEM_TUNER, MCU_QUERY),       RecvLine(MSG_MCUSET, MCU_ITEM_PANEL_KEYS, MCU_QUERY),
      RecvLine(MSG_MCUSET, MCU_ITEM_FM_SENS, MCU_QUERY),     RecvLine(MSG_MCUSET, MCU_ITEM_AM_SENS, MCU_QUERY),
      RecvLine(MSG_MCUSET, MCU_ITEM_REAR, MCU_QUERY),        RecvLine(MSG_MCUSET, MCU_ITEM_CONTROL_VOL, MCU_QUERY)};
  const std::string notice = RecvLine(MSG_SETUP_STARTED, SETUP_STARTED_WPARAM, SETUP_STARTED_LPARAM);
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_NE(d.m_hMcuWnd, 0u);
    // Replies come in item order; the user acts only once the start has reached the MCU side.
    ASSERT_TRUE(RunUntil(d, [&] { return Replied(MCU_ITEM_CONTROL_VOL) && Received().size() >= 7; })) << m_debug;
    EXPECT_TRUE(d.Ticked(IDC_TUNER_AUTO));    // tuner 0
    EXPECT_TRUE(d.Ticked(IDC_ENCODER_NONE));  // encoder word 0
    EXPECT_TRUE(d.Ticked(IDC_LINES_SAME));
    EXPECT_TRUE(d.Ticked(IDC_NAVI_KEY_OFF));
    EXPECT_EQ(d.Text(IDC_FM_SENS), u"10");
    EXPECT_EQ(d.Text(IDC_AM_SENS), u"10");
    EXPECT_TRUE(d.Ticked(IDC_VOICE_NORMAL));  // rear 0

    d.Simulate(IDC_TUNER_7541);
    d.Simulate(IDC_ENCODER_DIRECTION);
    d.Simulate(IDC_LINES_DIFFER);
    d.Simulate(IDC_VOICE_ADJUSTABLE);
    d.Click(IDC_USB_ON);
    d.Click(IDC_APPLY);
    EXPECT_TRUE(RunUntil(d, [&] { return d.Text(IDC_FM_SENS) == u"10" && d.m_bWaitReply == 0; }));
    EXPECT_TRUE(RunUntil(d, [&] { return Received().size() >= 12; }));
    EXPECT_EQ(d.Text(IDC_STATUS), kSaved);
    EXPECT_TRUE(d.Ticked(IDC_TUNER_7541));
    EXPECT_TRUE(d.Ticked(IDC_ENCODER_DIRECTION));
  };
  dlg.DoModal();

  std::vector<std::string> got = Received();
  ASSERT_EQ(got.size(), 12u) << ::testing::PrintToString(got);
  // The start posts the six queries and then sends its notice. A sent message is handled ahead of
  // posted ones still waiting, as on the unit, so the notice may come anywhere among the queries.
  std::vector<std::string> start(got.begin(), got.begin() + 7);
  auto at = std::find(start.begin(), start.end(), notice);
  ASSERT_NE(at, start.end()) << ::testing::PrintToString(got);
  start.erase(at);
  EXPECT_EQ(start, queries) << "posted queries keep their order";
  EXPECT_EQ(std::vector<std::string>(got.begin() + 7, got.end()),
            (std::vector<std::string>{RecvLine(MSG_MCUSET, MCU_ITEM_TUNER, 1), RecvLine(MSG_MCUSET, MCU_ITEM_PANEL_KEYS, 6),
                                      RecvLine(MSG_MCUSET, MCU_ITEM_REAR, 1),
                                      RecvLine(MSG_MCUSET, MCU_ITEM_CONTROL_VOL, 1),
                                      RecvLine(MSG_RDS_CHANGED, 0, RDS_CHANGED_LPARAM)}))
      << "Apply's sends in Apply's order, then the RDS notice";
  auto saved = SavedRecord();
  ASSERT_EQ(saved.size(), SETTINGS_RECORD_SIZE);
  EXPECT_EQ(saved[OPT_USB], 1);
}

TEST_F(DialogOverBus, ApplyCompletesWhenThePeerRepliesFromInsideItsHandler) {
  StartMcu({"--reply=send"});
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_TRUE(RunUntil(d, [&] { return Replied(MCU_ITEM_CONTROL_VOL); })) << m_debug;
    d.Simulate(IDC_TUNER_SANYO);
    d.Click(IDC_APPLY);
    // Nothing was pumped since Apply: the replies ran inside its sends, none of which hung.
    EXPECT_EQ(d.m_bWaitReply, 0);
    EXPECT_EQ(m_debug.find("not answered"), std::string::npos) << m_debug;
    EXPECT_EQ(d.Text(IDC_STATUS), kSaved);
  };
  dlg.DoModal();
  EXPECT_FALSE(SavedRecord().empty());
}

struct Gone {
  const char* name;
  bool kill;  // else the peer hangs in its handler
};
// Test listings show the case's name, not its bytes.
void PrintTo(const Gone& g, std::ostream* os) { *os << g.name; }

class UnansweredPeer : public DialogOverBus, public ::testing::WithParamInterface<Gone> {};

TEST_P(UnansweredPeer, ApplyStillSavesAndReportsWithinTheBound) {
  if (GetParam().kill) {
    StartMcu();
  } else {
    Start({BUS_PEER_HELPER, "--title", utf::ToUtf8(MCU_WINDOW_NAME), "--hang"});
    ASSERT_NE(WaitFind(MCU_WINDOW_NAME), 0u);
  }
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_NE(d.m_hMcuWnd, 0u);
    RunUntil(d, [&] { return d.Ticked(IDC_TUNER_AUTO); }, GetParam().kill ? 3000 : 0);
    if (GetParam().kill) {
      m_mcu->Signal(SIGKILL);
      m_mcu->Wait(3000);
    }
    d.Simulate(IDC_ENCODER_NONE);
    d.Simulate(IDC_TUNER_AUTO);
    auto start = std::chrono::steady_clock::now();
    d.Click(IDC_APPLY);
    int elapsed = ElapsedMs(start);
    // Four sends, each given up at the bound at most.
    EXPECT_LT(elapsed, 4 * kBoundMs + 1000);
    if (GetParam().kill) {
      EXPECT_EQ(m_debug.find("not answered"), std::string::npos) << "a gone peer ends each send at once\n" << m_debug;
    }
    EXPECT_EQ(d.Text(IDC_STATUS), kSaved);
  };
  dlg.DoModal();
  EXPECT_EQ(SavedRecord().size(), SETTINGS_RECORD_SIZE);
}

INSTANTIATE_TEST_SUITE_P(Peers, UnansweredPeer, ::testing::Values(Gone{"killed", true}, Gone{"hanging", false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(DialogOverBus, AThirdProcessCanNeitherReplyForTheMcuNorClickBoxes) {
  StartMcu();
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_TRUE(RunUntil(d, [&] { return d.Ticked(IDC_TUNER_AUTO) && d.Text(IDC_AM_SENS) != u""; }));
    bool usbBefore = d.Ticked(IDC_USB_ON);
    const std::string title = utf::ToUtf8(SETUP_WINDOW_TITLE);
    // Tuner report 2, a click on "USB开启" and a label change, from a process that is not the MCU's.
    Start({BUS_PEER_HELPER, "--send", title, Arg(MSG_MCUSETRETURN), Arg(MCU_ITEM_TUNER), "2",  //
           "--send", title, Arg(WM_COMMAND), Arg(IDC_USB_ON), "0",                            //
           "--post", title, Arg(WM_COMMAND), Arg(IDC_USB_ON), "0",                            //
           "--send", title, Arg(WM_SETTEXT), "0", "0", "--exit"});
    RunUntil(d, [&] { return m_debug.find("ignored") != std::string::npos; });
    RunUntil(d, [&] { return false; }, 300);
    EXPECT_TRUE(d.Ticked(IDC_TUNER_AUTO));
    EXPECT_FALSE(d.Ticked(IDC_TUNER_7540));
    EXPECT_EQ(d.Ticked(IDC_USB_ON), usbBefore);
    EXPECT_EQ(::GetWindowTextW(d.m_hWnd), SETUP_WINDOW_TITLE);
  };
  dlg.DoModal();
  EXPECT_NE(m_debug.find("MSG_MCUSETRETURN from process"), std::string::npos) << m_debug;
  EXPECT_NE(m_debug.find("not accepted from outside"), std::string::npos) << m_debug;
}

}  // namespace
