// Apply against an MCU window of "another process": what it sends, what it skips, where it
// finds the window, and what the status line then says.
#include <filesystem>

#include "settings/option_index.h"
#include "tests/setupdlg/fake_mcu_remote.h"
#include "tests/support/table_case.h"

namespace {

constexpr UINT S = MSG_MCUSET;
// Distinct stand-ins, so a test sees which rule wrote the line.
const res::SetupStatusTexts kMarks{u"saved", u"tuner matched", u"tuner failed",
                                   u"applying", u"save failed", u"mcu silent"};

using test_support::CaseName;

class ApplyToMcu : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    m_fake.Install();
  }
  // Puts a folder where the settings file belongs, which the save cannot replace. Tests call it
  // just before Apply, when the dialog is already running, so the dialog's start is not affected.
  void MakeSaveFail() {
    std::filesystem::remove(SettingsPath());
    std::filesystem::create_directory(SettingsPath());
  }
  FakeMcuRemote m_fake;
};

// Which of Apply's sends the window leaves unhandled.
enum class Unhandled { None, Every, Rear };

struct StatusCase {
  const char* name;
  bool window;
  bool answered;  // the window answered a query before Apply
  Unhandled unhandled;
  LPARAM tunerReply;  // reported from inside the tuner send; -1: no reply
  bool saveFails;
  const char16_t* status;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class ApplyStatus : public ApplyToMcu, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ApplyStatus, FinalLineFollowsTheSaveThenTheTunerThenTheSends) {
  const StatusCase& c = GetParam();
  if (c.window) m_fake.Appear();
  std::vector<CString> duringSends;
  TestDlg dlg;
  dlg.m_pStatusTexts = &kMarks;
  m_fake.handler = [&](WPARAM item, LPARAM) {
    duringSends.push_back(dlg.Text(IDC_STATUS));
    if (item == MCU_ITEM_TUNER && c.tunerReply >= 0) McuReply(dlg, MCU_ITEM_TUNER, c.tunerReply);
    return c.unhandled == Unhandled::None || (c.unhandled == Unhandled::Rear && item != MCU_ITEM_REAR);
  };
  Run(dlg, [&](TestDlg& d) {
    if (c.answered) McuReply(d, MCU_ITEM_FM_SENS, 10);
    d.Click(IDC_TUNER_7541);
    d.Click(IDC_VOICE_FIXED);
    if (c.saveFails) MakeSaveFail();
    d.Click(IDC_APPLY);
    EXPECT_EQ(d.Text(IDC_STATUS), c.status);
  });
  for (const CString& s : duringSends) EXPECT_EQ(s, u"applying");
  // Tuner, rear, volume; after an unhandled one the rest are skipped.
  const size_t tried = !c.window ? 0u : c.unhandled == Unhandled::Every ? 1u : c.unhandled == Unhandled::Rear ? 2u : 3u;
  EXPECT_EQ(duringSends.size(), tried);
}

constexpr Unhandled kNone = Unhandled::None;
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyStatus,
    ::testing::Values(
        StatusCase{"saved and every send handled", true, true, kNone, -1, false, u"saved"},
        StatusCase{"no MCU window", false, false, kNone, -1, false, u"mcu silent"},
        StatusCase{"a window that answered nothing", true, false, kNone, -1, false, u"mcu silent"},
        StatusCase{"a window whose first answer comes inside the tuner send", true, false, kNone, 1, false, u"saved"},
        StatusCase{"sends not handled", true, true, Unhandled::Every, -1, false, u"mcu silent"},
        StatusCase{"save fails while the MCU answers", true, true, kNone, -1, true, u"save failed"},
        StatusCase{"save fails without an MCU window", false, false, kNone, -1, true, u"save failed"},
        StatusCase{"right tuner reported inside the send", true, true, kNone, 1, false, u"saved"},
        StatusCase{"wrong tuner reported inside the send", true, true, kNone, 2, false, u"tuner failed"},
        StatusCase{"wrong tuner inside the send then a send unhandled", true, true, Unhandled::Rear, 2, false,
                   u"tuner failed"},
        StatusCase{"right tuner inside the send then a send unhandled", true, true, Unhandled::Rear, 1, false,
                   u"mcu silent"},
        StatusCase{"wrong tuner and the save fails", true, true, kNone, 2, true, u"save failed"}),
    [](const auto& param) { return CaseName(param.param.name); });

struct LateVerdictCase {
  const char* name;
  bool answered;  // the window answered a query before Apply
  bool saveFails;
  bool voiceSendUnhandled;
  LPARAM reported;  // the tuner the MCU posts back after Apply; 7541 (1) was picked
  const char16_t* status;
};
void PrintTo(const LateVerdictCase& c, std::ostream* os) { *os << c.name; }

class LateTunerVerdict : public ApplyToMcu, public ::testing::WithParamInterface<LateVerdictCase> {};

TEST_P(LateTunerVerdict, ClaimsNoMoreThanTheApplyAchieved) {
  const LateVerdictCase& c = GetParam();
  m_fake.Appear();
  m_fake.handler = [&](WPARAM item, LPARAM) { return !(c.voiceSendUnhandled && item == MCU_ITEM_REAR); };
  TestDlg dlg;
  dlg.m_pStatusTexts = &kMarks;
  Run(dlg, [&](TestDlg& d) {
    if (c.answered) McuReply(d, MCU_ITEM_FM_SENS, 10);
    d.Click(IDC_TUNER_7541);
    d.Click(IDC_VOICE_NORMAL);
    if (c.saveFails) MakeSaveFail();
    d.Click(IDC_APPLY);
    McuReply(d, MCU_ITEM_TUNER, c.reported);
    EXPECT_EQ(d.Text(IDC_STATUS), c.status);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateTunerVerdict,
    ::testing::Values(LateVerdictCase{"saved and sent, right tuner", true, false, false, 1, u"tuner matched"},
                      LateVerdictCase{"saved and sent, wrong tuner", true, false, false, 2, u"tuner failed"},
                      LateVerdictCase{"save failed, right tuner", true, true, false, 1, u"save failed"},
                      LateVerdictCase{"save failed, wrong tuner", true, true, false, 2, u"save failed"},
                      LateVerdictCase{"a send unhandled, right tuner", true, false, true, 1, u"mcu silent"},
                      LateVerdictCase{"a send unhandled, wrong tuner", true, false, true, 2, u"tuner failed"},
                      LateVerdictCase{"a window that had answered nothing, right tuner", false, false, false, 1,
                                      u"mcu silent"},
                      LateVerdictCase{"a window that had answered nothing, wrong tuner", false, false, false, 2,
                                      u"tuner failed"}),
    [](const auto& param) { return CaseName(param.param.name); });

// A peer that answers each setting from inside its handler with something else, as a wrong
// tuner or a confused MCU does: its replies tick other boxes while Apply is still sending.
TEST_F(ApplyToMcu, SendsWhatTheScreenShowedWhenApplyWasPressed) {
  m_fake.Appear();
  TestDlg dlg;
  dlg.m_pStatusTexts = &kMarks;
  m_fake.handler = [&](WPARAM item, LPARAM value) {
    // Panel keys go out first, so this reply moves the tuner tick before the tuner is sent. An
    // Apply that read the boxes one by one would then send 2 instead of 1.
    if (item == MCU_ITEM_PANEL_KEYS) {
      McuReply(dlg, MCU_ITEM_TUNER, 2);  // not the answer to the tuner send: no verdict
      McuReply(dlg, MCU_ITEM_PANEL_KEYS, (value + 1) & BMQ_ENCODER_MASK);
    }
    // 7541 is sent as 1, so the answer is (1 + 1) % 4 = 2, the 7540 box.
    if (item == MCU_ITEM_TUNER) McuReply(dlg, MCU_ITEM_TUNER, (value + 1) % 4);
    if (item == MCU_ITEM_REAR) McuReply(dlg, MCU_ITEM_REAR, 0);
    return true;
  };
  Run(dlg, [&](TestDlg& d) {
    // These two reports make the voice items known, so Apply may send them; rear 1 with control
    // volume 0 ticks the fixed box.
    McuReply(d, MCU_ITEM_REAR, 1);
    McuReply(d, MCU_ITEM_CONTROL_VOL, 0);
    ASSERT_TRUE(d.Ticked(IDC_VOICE_FIXED));
    d.Click(IDC_ENCODER_VOLUME);
    d.Click(IDC_TUNER_7541);
    d.Click(IDC_APPLY);
    // The replies still show on the boxes.
    EXPECT_TRUE(d.Ticked(IDC_ENCODER_DIRECTION));
    EXPECT_TRUE(d.Ticked(IDC_TUNER_7540));
    EXPECT_TRUE(d.Ticked(IDC_VOICE_NORMAL));
    // The tuner send (1) was answered with 2; box 7540 was ticked by then, but by another reply.
    EXPECT_EQ(d.Text(IDC_STATUS), u"tuner failed");
  });
  // The values are those ticked when Apply was clicked, although the replies had changed the boxes
  // before the last send.
  EXPECT_EQ(m_fake.sent, (std::vector<McuMessage>{{S, MCU_ITEM_PANEL_KEYS, 1},
                                                   {S, MCU_ITEM_TUNER, 1},
                                                   {S, MCU_ITEM_REAR, 1},
                                                   {S, MCU_ITEM_CONTROL_VOL, 0}}));
}

TEST_F(ApplyToMcu, AfterOneUnhandledSendTheRestAreSkippedAndTheRecordStillSaved) {
  m_fake.Appear();
  // The panel-key send is handled and the tuner send after it is not, which leaves the two voice
  // items to be skipped.
  m_fake.handler = [](WPARAM item, LPARAM) { return item != MCU_ITEM_TUNER; };
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    d.Click(IDC_ENCODER_NONE);
    d.Click(IDC_TUNER_AUTO);
    d.Click(IDC_VOICE_FIXED);
    d.Click(IDC_USB_ON);
    m_fake.broadcasts.clear();
    d.Click(IDC_APPLY);
    EXPECT_EQ(d.Text(IDC_STATUS), u"设置已保存,MCU未响应");
  });
  EXPECT_EQ(m_fake.sent, (std::vector<McuMessage>{{S, MCU_ITEM_PANEL_KEYS, 0}, {S, MCU_ITEM_TUNER, 0}}));
  // Item 0 is the tuner; 4 and 5 are rear and control volume, which the fixed voice sets to 1 and
  // 0. A skipped item is logged with the value it would have carried.
  EXPECT_TRUE(DebugContains(u"MSG_MCUSET  0,0 not handled\n"));
  EXPECT_TRUE(DebugContains(u"MSG_MCUSET  4,1 skipped: the MCU is not answering\n"));
  EXPECT_TRUE(DebugContains(u"MSG_MCUSET  5,0 skipped: the MCU is not answering\n"));
  // No store yet, so "RDS关闭" is ticked.
  EXPECT_EQ(m_fake.broadcasts, (std::vector<McuMessage>{{MSG_RDS_CHANGED, 0, RDS_CHANGED_LPARAM}}));
  // The save does not depend on the MCU: the file is complete and holds the USB choice.
  auto saved = ReadFile(SettingsPath());
  ASSERT_EQ(saved.size(), SETTINGS_RECORD_SIZE);
  EXPECT_EQ(saved[OPT_USB], 1);
}

struct KnownCase {
  const char* name;
  std::vector<McuMessage> reports;  // replies before Apply (msg unused)
  std::vector<UINT> clicks;
  bool windowReplaced;  // the MCU's process restarts after the reports
  std::vector<McuMessage> sent;
};
void PrintTo(const KnownCase& c, std::ostream* os) { *os << c.name; }

class NaviVoiceItems : public ApplyToMcu, public ::testing::WithParamInterface<KnownCase> {};

TEST_P(NaviVoiceItems, GoOutOnlyOnceReportedOrChosen) {
  const KnownCase& c = GetParam();
  m_fake.Appear();
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    for (const McuMessage& r : c.reports) McuReply(d, r.item, r.value);
    for (UINT id : c.clicks) d.Click(id);
    if (c.windowReplaced) {
      m_fake.Leave();
      m_fake.Appear();
    }
    m_debug.clear();
    d.Click(IDC_APPLY);
  });
  EXPECT_EQ(m_fake.sent, c.sent);
  for (WPARAM item : {MCU_ITEM_REAR, MCU_ITEM_CONTROL_VOL}) {
    bool sent = std::any_of(c.sent.begin(), c.sent.end(), [&](const McuMessage& m) { return m.item == item; });
    EXPECT_EQ(DebugContains(dbg::Format(kDbgVoiceItemUnknown, item)), !sent)
        << "item " << item;
  }
}

// The values sent follow the voice choice and do not echo the report: fixed is rear 1 and volume
// 0, conventional is rear 0 and volume 1. So a volume reported alone as 0 goes out as 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, NaviVoiceItems,
    ::testing::Values(KnownCase{"nothing reported", {}, {}, false, {}},
                      KnownCase{"rear reported", {{S, MCU_ITEM_REAR, 1}}, {}, false, {{S, MCU_ITEM_REAR, 1}}},
                      KnownCase{"volume reported", {{S, MCU_ITEM_CONTROL_VOL, 0}}, {}, false,
                                {{S, MCU_ITEM_CONTROL_VOL, 1}}},
                      KnownCase{"both reported",
                                {{S, MCU_ITEM_REAR, 1}, {S, MCU_ITEM_CONTROL_VOL, 0}},
                                {},
                                false,
                                {{S, MCU_ITEM_REAR, 1}, {S, MCU_ITEM_CONTROL_VOL, 0}}},
                      KnownCase{"user picked fixed", {}, {IDC_VOICE_FIXED}, false,
                                {{S, MCU_ITEM_REAR, 1}, {S, MCU_ITEM_CONTROL_VOL, 0}}},
                      KnownCase{"user picked conventional", {}, {IDC_VOICE_NORMAL}, false,
                                {{S, MCU_ITEM_REAR, 0}, {S, MCU_ITEM_CONTROL_VOL, 1}}},
                      KnownCase{"reported by a process that has since restarted",
                                {{S, MCU_ITEM_REAR, 1}, {S, MCU_ITEM_CONTROL_VOL, 0}},
                                {},
                                true,
                                {}}),
    [](const auto& param) { return CaseName(param.param.name); });

TEST_F(ApplyToMcu, TheMcuWindowIsFoundWhenItAppearsAndAgainAfterItsProcessLeaves) {
  std::vector<McuMessage> queries;
  for (WPARAM i = 0; i < 6; ++i) queries.push_back({S, i, MCU_QUERY});
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    EXPECT_EQ(d.m_hMcuWnd, 0u);
    m_fake.Appear();
    HWND first = m_fake.Handle();
    ::PostMessageW(d.m_hWnd, WM_REMOTEWINDOWSCHANGED, 0, 0);
    d.Pump();
    EXPECT_EQ(d.m_hMcuWnd, first);
    EXPECT_TRUE(DebugContains(dbg::Format(kDbgMcuWindow, static_cast<int>(first))));
    EXPECT_EQ(m_fake.posted, queries);
    EXPECT_EQ(::GetWindowFont(d.Hwnd(IDC_TUNER_SANYO)), d.m_Font.GetSafeHandle());
    // A change elsewhere while the window is still there asks nothing again.
    ::PostMessageW(d.m_hWnd, WM_REMOTEWINDOWSCHANGED, 0, 0);
    d.Pump();
    EXPECT_EQ(m_fake.posted.size(), 6u);

    // The process restarts and no notice has come yet: Apply looks the window up itself.
    m_fake.Leave();
    m_fake.Appear();
    d.Click(IDC_VOICE_FIXED);
    d.Click(IDC_APPLY);
    EXPECT_EQ(d.m_hMcuWnd, m_fake.Handle());
    EXPECT_EQ(m_fake.posted.size(), 12u);
    EXPECT_EQ(m_fake.sentTo, std::vector<HWND>{});  // the click was for the old window's values
    // Found by Apply itself, the new window has had no time to answer a query.
    EXPECT_EQ(d.Text(IDC_STATUS), u"设置已保存,MCU未响应");
    McuReply(d, MCU_ITEM_REAR, 1);
    d.Click(IDC_APPLY);
    EXPECT_EQ(d.Text(IDC_STATUS), u"设置成功,重启后生效");

    // Gone for good: Apply sends nothing and says so.
    m_fake.Leave();
    d.Click(IDC_APPLY);
    EXPECT_EQ(d.m_hMcuWnd, 0u);
    EXPECT_EQ(d.Text(IDC_STATUS), u"设置已保存,MCU未响应");
  });
  EXPECT_TRUE(DebugContains(dbg::Format(kDbgMcuWindow, static_cast<int>(FakeMcuRemote::kFirstHandle + 1))));
}

}  // namespace
