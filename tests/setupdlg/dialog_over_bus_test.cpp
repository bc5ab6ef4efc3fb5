// The real dialog in this process and the real mcu-transfer program in another,
// on a private bus.
#include "tests/setupdlg/dialog_over_bus.h"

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

using namespace dialog_over_bus;
using bustest::ElapsedMs;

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
    EXPECT_TRUE(RunUntil(d, [&] { return d.Text(IDC_FM_SENS) == u"10" && !d.m_apply.AwaitsReply(); }));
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
    EXPECT_FALSE(d.m_apply.AwaitsReply());
    EXPECT_EQ(m_debug.find("not answered"), std::string::npos) << m_debug;
    EXPECT_EQ(d.Text(IDC_STATUS), kSaved);
  };
  dlg.DoModal();
  EXPECT_FALSE(SavedRecord().empty());
}

enum class Silence { Killed, Hanging, Stopped };
struct Gone {
  const char* name;
  Silence how;
};
// Test listings show the case's name, not its bytes.
void PrintTo(const Gone& g, std::ostream* os) { *os << g.name; }

class UnansweredPeer : public DialogOverBus, public ::testing::WithParamInterface<Gone> {};

TEST_P(UnansweredPeer, ApplySavesAndSaysSoWithinOneBound) {
  const Silence how = GetParam().how;
  if (how == Silence::Hanging) {
    Start({BUS_PEER_HELPER, "--title", utf::ToUtf8(MCU_WINDOW_NAME), "--hang"});
    ASSERT_NE(WaitFind(MCU_WINDOW_NAME), 0u);
  } else {
    StartMcu();
  }
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_NE(d.m_hMcuWnd, 0u);
    if (how != Silence::Hanging) {
      ASSERT_TRUE(RunUntil(d, [&] { return Replied(MCU_ITEM_CONTROL_VOL); })) << m_debug;
    }
    if (how == Silence::Killed) {
      m_mcu->Signal(SIGKILL);
      m_mcu->Wait(3000);
    }
    if (how == Silence::Stopped) m_mcu->Signal(SIGSTOP);
    // Four settings to send: the encoder word, the tuner and, once reported, items 4 and 5.
    d.Simulate(IDC_ENCODER_NONE);
    d.Simulate(IDC_TUNER_AUTO);
    d.Simulate(IDC_VOICE_FIXED);
    d.Click(IDC_USB_ON);
    auto start = std::chrono::steady_clock::now();
    d.Click(IDC_APPLY);
    int elapsed = ElapsedMs(start);
    // One bound for the whole Apply: the first unanswered send ends the rest. A killed peer's
    // window may already be known gone at Apply, and then no send is tried at all.
    const size_t tried = Count("not handled"), skipped = Count("skipped: the MCU is not answering");
    EXPECT_EQ(tried + skipped, 4u) << m_debug;
    if (how == Silence::Killed) EXPECT_LE(tried, 1u) << m_debug;
    else EXPECT_EQ(tried, 1u) << m_debug;
    // Loose, for a loaded machine (the save's syncs are in it too): four sends that each waited
    // their bound would take four bounds at least.
    EXPECT_LT(elapsed, 4 * kBoundMs) << m_debug;
    if (how == Silence::Killed) {
      EXPECT_EQ(m_debug.find("not answered"), std::string::npos) << "a gone peer ends each send at once\n" << m_debug;
    }
    EXPECT_EQ(d.Text(IDC_STATUS), kMcuSilent);
  };
  dlg.DoModal();
  if (how == Silence::Stopped) m_mcu->Signal(SIGCONT);
  auto saved = SavedRecord();
  ASSERT_EQ(saved.size(), SETTINGS_RECORD_SIZE);
  EXPECT_EQ(saved[OPT_USB], 1);
}

INSTANTIATE_TEST_SUITE_P(Peers, UnansweredPeer,
                         ::testing::Values(Gone{"killed", Silence::Killed}, Gone{"hanging", Silence::Hanging},
                                           Gone{"stopped", Silence::Stopped}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(DialogOverBus, OneTunerSettingReachesAPeerThatAnswersWrongFromInsideItsHandler) {
  StartMcu({"--reply=send", "--wrong-tuner"});
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_TRUE(RunUntil(d, [&] { return Replied(MCU_ITEM_CONTROL_VOL); })) << m_debug;
    ASSERT_TRUE(d.Ticked(IDC_ENCODER_NONE));  // so the encoder word, and its reply, go first
    d.Simulate(IDC_TUNER_AUTO);
    d.Click(IDC_APPLY);
    RunUntil(d, [] { return false; }, 300);
    EXPECT_EQ(d.Text(IDC_STATUS), kTunerFailed);
  };
  dlg.DoModal();
  EXPECT_EQ(SettingsOf(MCU_ITEM_TUNER), std::vector<std::string>{RecvLine(MSG_MCUSET, MCU_ITEM_TUNER, 0)});
}

// The stand-in posts its answers by default: the encoder word's answer (pass 0) is handled
// before the tuner's (pass 1), and the tuner's must still be judged.
TEST_F(DialogOverBus, AWrongTunerPostedAfterAnotherReplyIsShownAsAFailure) {
  StartMcu({"--wrong-tuner"});
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_TRUE(RunUntil(d, [&] { return Replied(MCU_ITEM_CONTROL_VOL); })) << m_debug;
    ASSERT_TRUE(d.Ticked(IDC_ENCODER_NONE));
    d.Simulate(IDC_TUNER_7541);
    m_debug.clear();
    d.Click(IDC_APPLY);
    ASSERT_TRUE(RunUntil(d, [&] { return Replied(MCU_ITEM_TUNER); })) << m_debug;
    EXPECT_LT(m_debug.find("MSG_MCUSETRETURN  1,"), m_debug.find("MSG_MCUSETRETURN  0,")) << m_debug;
    EXPECT_EQ(d.Text(IDC_STATUS), kTunerFailed);
  };
  dlg.DoModal();
  EXPECT_EQ(SettingsOf(MCU_ITEM_TUNER), std::vector<std::string>{RecvLine(MSG_MCUSET, MCU_ITEM_TUNER, 1)});
}

// A transfer window that takes every send and answers none: nothing shows the MCU is there.
TEST_F(DialogOverBus, AWindowThatAnsweredNoQueryCountsAsNotAnswering) {
  StartMcu({"--reply=none"});
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_TRUE(RunUntil(d, [&] { return Received().size() >= 7; }));  // six queries and the start notice
    RunUntil(d, [] { return false; }, 200);
    d.Click(IDC_USB_ON);
    d.Click(IDC_APPLY);
    EXPECT_EQ(d.Text(IDC_STATUS), kMcuSilent);
    // Ticking a tuner makes Apply send something the window handles; it still answers nothing.
    d.Simulate(IDC_TUNER_7541);
    d.Click(IDC_APPLY);
    EXPECT_TRUE(RunUntil(d, [&] { return SettingsOf(MCU_ITEM_TUNER).size() == 1; }));
    RunUntil(d, [] { return false; }, 200);
    EXPECT_EQ(d.Text(IDC_STATUS), kMcuSilent);
  };
  dlg.DoModal();
  auto saved = SavedRecord();
  ASSERT_EQ(saved.size(), SETTINGS_RECORD_SIZE);
  EXPECT_EQ(saved[OPT_USB], 1);
}

TEST_F(DialogOverBus, ItemsFourAndFiveStayUnsentUntilTheMcuHasReportedThem) {
  StartMcu({"--reply=none"});
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_TRUE(RunUntil(d, [&] { return Received().size() >= 7; }));  // six queries and the start notice
    d.Click(IDC_APPLY);
    EXPECT_TRUE(RunUntil(d, [&] { return LogHas(Log(), "recv 0x9524"); })) << "the RDS notice marks Apply's end";
  };
  dlg.DoModal();
  EXPECT_EQ(SettingsOf(MCU_ITEM_REAR), std::vector<std::string>{});
  EXPECT_EQ(SettingsOf(MCU_ITEM_CONTROL_VOL), std::vector<std::string>{});
  EXPECT_NE(m_debug.find("MSG_MCUSET  4 skipped: not reported by the MCU yet"), std::string::npos) << m_debug;
}

// The stand-in's values for a process that remembers other settings than the first one.
void WriteMcuValues(const std::string& root, const std::string& text) {
  std::filesystem::path p = std::filesystem::path(root) / "NandFlash/McuTransfer/values.txt";
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

TEST_F(DialogOverBus, ReachesATransferProcessThatStartsAfterTheDialogAndAgainAfterItRestarts) {
  const std::string secondRoot = m_dir + "/second", secondLog = m_dir + "/second.log";
  WriteMcuValues(secondRoot, "tuner 2\nencoder 3\nfm_sens 21\nam_sens 7\nrear 1\ncontrol_vol 0\n");
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_EQ(d.m_hMcuWnd, 0u);
    StartMcu();
    ASSERT_TRUE(RunUntil(d, [&] { return d.Text(IDC_FM_SENS) == u"10" && d.Ticked(IDC_VOICE_NORMAL); })) << m_debug;
    d.Simulate(IDC_TUNER_7541);
    d.Click(IDC_APPLY);
    EXPECT_EQ(d.Text(IDC_STATUS), kSaved);
    EXPECT_EQ(SettingsOf(MCU_ITEM_TUNER), std::vector<std::string>{RecvLine(MSG_MCUSET, MCU_ITEM_TUNER, 1)});

    m_mcu->Signal(SIGKILL);
    m_mcu->Wait(3000);
    StartMcu({}, secondLog, secondRoot);
    // The new process's own values fill the MCU side.
    ASSERT_TRUE(RunUntil(d, [&] { return d.Text(IDC_FM_SENS) == u"21" && d.Ticked(IDC_VOICE_FIXED); })) << m_debug;
    EXPECT_TRUE(d.Ticked(IDC_TUNER_7540));
    EXPECT_TRUE(d.Ticked(IDC_ENCODER_BOTH));
    d.Simulate(IDC_TUNER_SANYO);
    d.Click(IDC_APPLY);
    EXPECT_EQ(d.Text(IDC_STATUS), kSaved);
  };
  dlg.DoModal();
  EXPECT_EQ(SettingsOf(MCU_ITEM_TUNER, secondLog), std::vector<std::string>{RecvLine(MSG_MCUSET, MCU_ITEM_TUNER, 3)});
  EXPECT_EQ(SettingsOf(MCU_ITEM_CONTROL_VOL, secondLog),
            std::vector<std::string>{RecvLine(MSG_MCUSET, MCU_ITEM_CONTROL_VOL, 0)});
}

struct ReplyWay {
  const char* name;
  const char* option;
};
void PrintTo(const ReplyWay& r, std::ostream* os) { *os << r.name; }

class FailedSave : public DialogOverBus, public ::testing::WithParamInterface<ReplyWay> {};

TEST_P(FailedSave, IsShownWhateverTheTunerReplySays) {
  StartMcu({GetParam().option});
  TestDlg dlg;
  dlg.body = [&](TestDlg& d) {
    ASSERT_TRUE(RunUntil(d, [&] { return Replied(MCU_ITEM_CONTROL_VOL); })) << m_debug;
    // Tuner 1 goes out in pass 1, before the encoder word of pass 3: its right answer comes first.
    d.Simulate(IDC_ENCODER_BOTH);
    d.Simulate(IDC_TUNER_7541);
    MakeSaveFail();
    m_debug.clear();
    d.Click(IDC_APPLY);
    EXPECT_TRUE(RunUntil(d, [&] { return Replied(MCU_ITEM_CONTROL_VOL) && !d.m_apply.AwaitsReply(); })) << m_debug;
    EXPECT_EQ(d.Text(IDC_STATUS), kSaveFailed);
  };
  dlg.DoModal();
  EXPECT_EQ(SettingsOf(MCU_ITEM_TUNER), std::vector<std::string>{RecvLine(MSG_MCUSET, MCU_ITEM_TUNER, 1)});
}

INSTANTIATE_TEST_SUITE_P(Peers, FailedSave,
                         ::testing::Values(ReplyWay{"posted", "--reply=post"}, ReplyWay{"sent", "--reply=send"}),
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
