/*
 * Checks what the setup dialog does when it opens, when Apply is clicked and when it is destroyed,
 * by comparing recorded messages, debug lines and the saved files. A test that wants an MCU window
 * creates it before Run, so that the dialog finds it on opening; the callback then drives the live
 * dialog. The start-up queries are posted, so they reach the recording only after Pump.
 */
#include <filesystem>

#include "tests/support/control_names.h"
#include "tests/support/dialog_harness.h"
#include "tests/support/table_case.h"

namespace {

using InitAndApply = DialogTest;

TEST_F(InitAndApply, QueriesArePostedInOrderOnlyWhenTheMcuWindowExists) {
  HWND mcu = CreateRecordingMcu();
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    EXPECT_EQ(d.m_hMcuWnd, mcu);
    // Posted, not sent: nothing has reached the MCU yet, but the start notice has.
    EXPECT_TRUE(m_mcu.empty());
    EXPECT_EQ(m_broadcasts, (std::vector<McuMessage>{{MSG_SETUP_STARTED, 3, 6666}}));
    d.Pump();
    std::vector<McuMessage> expected;
    // One query per item, 0 to 5 in rising order, each with the value 255.
    for (WPARAM i = 0; i < 6; ++i) expected.push_back({MSG_MCUSET, i, 255});
    EXPECT_EQ(m_mcu, expected);
    // With the MCU there, the list boxes get the dialog font too.
    EXPECT_EQ(::GetWindowFont(d.Hwnd(IDC_MULTI_ANGLE)), d.m_Font.GetSafeHandle());
    EXPECT_EQ(::GetWindowFont(d.Hwnd(IDC_TUNER_SANYO)), d.m_Font.GetSafeHandle());
    // The contrast: a control outside the font's reach shows that it is not simply given to every
    // child.
    EXPECT_NE(::GetWindowFont(d.Hwnd(IDC_UNLABELLED)), d.m_Font.GetSafeHandle());
  });
  EXPECT_TRUE(DebugContains(dbg::Format(kDbgMcuWindow, static_cast<int>(mcu))));
}

TEST_F(InitAndApply, WithoutMcuNothingIsQueriedAndApplyStillSaves) {
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    d.Pump();
    EXPECT_EQ(d.m_hMcuWnd, 0u);
    d.Click(IDC_USB_ON);
    d.Click(IDC_APPLY);
    EXPECT_EQ(d.Text(IDC_STATUS), u"设置已保存,MCU未响应");
  });
  EXPECT_TRUE(DebugContains(u"m_hMcuWnd  =0\n"));
  auto saved = ReadFile(SettingsPath());
  ASSERT_EQ(saved.size(), 86u);
  EXPECT_EQ(saved[34], 1);
  EXPECT_EQ(saved[40], 0);
  // The backup must match the settings file byte for byte after a good save.
  EXPECT_EQ(ReadFile(BackupPath()), saved);
}

// The boxes ticked before Apply, and what it then sends.
using ApplyCase = test_support::TableCase<test_support::Controls, std::vector<McuMessage>>;

class ApplyOrder : public DialogTest, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyOrder, McuItemsGoOutInPassOrder) {
  const ApplyCase& c = GetParam();
  CreateRecordingMcu();
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    d.Pump();
    // Pump has just delivered the six start-up queries; left in the recording, they would precede
    // Apply's sends and break the comparison.
    m_mcu.clear();
    // The MCU has reported items 4 and 5 (adjustable), so Apply sends them.
    ::SendMessageW(d.m_hWnd, MSG_MCUSETRETURN, MCU_ITEM_REAR, 1);
    ::SendMessageW(d.m_hWnd, MSG_MCUSETRETURN, MCU_ITEM_CONTROL_VOL, 1);
    // The clicks follow the two replies, so a voice box chosen by the case overrides the one the
    // replies ticked.
    for (UINT id : c.input.ids) d.Click(id);
    d.Click(IDC_APPLY);
    EXPECT_TRUE(d.m_apply.AwaitsReply());
  });
  EXPECT_EQ(m_mcu, c.expected);
}

constexpr UINT S = MSG_MCUSET;
// The order is part of the expectation and does not simply follow item numbers: the auto-detect
// tuner goes ahead of the encoder word, the Sanyo tuner after it. The word 78 is 64 + 8 + 4 + 2:
// multi-angle, navigation key on, lines differ, and 2 for the direction encoder. With no encoder
// or tuner box ticked, items 0 and 1 are not sent at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyOrder,
    ::testing::Values(ApplyCase{"both encoders with auto-detect tuner",
                                {{IDC_ENCODER_BOTH, IDC_TUNER_AUTO}},
                                {{S, 0, 0}, {S, 1, 3}, {S, 4, 1}, {S, 5, 1}}},
                      ApplyCase{"no encoder with Sanyo tuner",
                                {{IDC_ENCODER_NONE, IDC_TUNER_SANYO}},
                                {{S, 1, 0}, {S, 0, 3}, {S, 4, 1}, {S, 5, 1}}},
                      ApplyCase{"direction encoder with all flags",
                                {{IDC_ENCODER_DIRECTION, IDC_LINES_DIFFER, IDC_MULTI_ANGLE, IDC_NAVI_KEY_ON}},
                                {{S, 1, 78}, {S, 4, 1}, {S, 5, 1}}},
                      ApplyCase{"direction encoder with auto-detect",
                                {{IDC_ENCODER_DIRECTION, IDC_TUNER_AUTO}},
                                {{S, 0, 0}, {S, 1, 2}, {S, 4, 1}, {S, 5, 1}}},
                      ApplyCase{"no encoder or tuner reported", {{}}, {{S, 4, 1}, {S, 5, 1}}},
                      ApplyCase{"conventional voice", {{IDC_VOICE_NORMAL}}, {{S, 4, 0}, {S, 5, 1}}},
                      ApplyCase{"volume fixed", {{IDC_VOICE_FIXED}}, {{S, 4, 1}, {S, 5, 0}}},
                      ApplyCase{"volume adjustable", {{IDC_VOICE_ADJUSTABLE}}, {{S, 4, 1}, {S, 5, 1}}}),
    test_support::CaseNamer());

TEST_F(InitAndApply, EncoderWordDebugLinesComeBeforeTheSend) {
  CreateRecordingMcu();
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    for (UINT id : {IDC_ENCODER_DIRECTION, IDC_LINES_DIFFER, IDC_MULTI_ANGLE, IDC_NAVI_KEY_ON}) d.Tick(id, true);
    // Drops the start-up output, so index 0 below is the first line Apply writes.
    m_debug.clear();
    d.Click(IDC_APPLY);
  });
  // An assertion that stops the test, because the lines below index the vector.
  ASSERT_GE(m_debug.size(), 3u);
  EXPECT_EQ(m_debug[0], u"m_NaviKyeCheck2\n");  // as the log readers know it
  EXPECT_EQ(m_debug[1], u"MSG_MCUSETRETURN  78\n");
  EXPECT_EQ(m_debug[2], u"m_bRear = 1,m_bControlVol = 1\n");
}

// Sees the RDS broadcast at the moment it is posted, with the record and file as they are then.
class BroadcastProbe : public IRemoteWindows {
 public:
  std::function<void(UINT, WPARAM, LPARAM)> onBroadcast;
  HWND Find(const std::u16string&) override { return 0; }
  bool IsRemote(HWND) override { return false; }
  DWORD OwnerOf(HWND) override { return 0; }
  bool Send(HWND, UINT, WPARAM, LPARAM, UINT, LRESULT* result) override {
    *result = 0;
    return false;
  }
  BOOL Post(HWND, UINT, WPARAM, LPARAM) override { return FALSE; }
  void Broadcast(UINT msg, WPARAM w, LPARAM l, bool) override {
    // Calling an empty std::function throws, so a probe without a callback ignores broadcasts.
    if (onBroadcast) onBroadcast(msg, w, l);
  }
  void LocalWindowsChanged() override {}
};

TEST_F(InitAndApply, RdsNoticeGoesOutAfterByte62AndBeforeTheTvGroupAndTheSave) {
  std::vector<unsigned char> stored(85, 0);
  stored[37] = 1;  // DVB
  for (bool saveFails : {false, true}) {
    SCOPED_TRACE(saveFails ? "save fails" : "save succeeds");
    // Written anew on each pass, as the successful save of the first pass changes the record.
    WriteRecord(stored);
    auto onDisk = ReadFile(BackupPath());
    BroadcastProbe probe;
    int notices = 0;
    TestDlg dlg;
    probe.onBroadcast = [&](UINT msg, WPARAM w, LPARAM l) {
      // The callback sees other broadcasts too, such as the start notice when the dialog opens.
      if (msg != MSG_RDS_CHANGED) return;
      ++notices;
      EXPECT_EQ(w, 0u);  // RDS off is ticked
      EXPECT_EQ(l, 8888);
      const SettingsRecord& r = dlg.m_Settings.Record();
      EXPECT_EQ(r[62], 0);
      EXPECT_EQ(r[44], 1);  // written before 62
      EXPECT_EQ(r[37], 1);  // TV group not yet written
      // Bytes 37 and 26 still hold their stored 1 and 0 here; after Apply they are 0 and 1.
      EXPECT_EQ(r[26], 0);
      EXPECT_EQ(ReadFile(BackupPath()), onDisk);
    };
    SetRemoteWindows(&probe);
    Run(dlg, [&](TestDlg& d) {
      EXPECT_TRUE(d.Ticked(IDC_TV_DVB));
      EXPECT_TRUE(d.Ticked(IDC_RDS_OFF));
      d.Click(IDC_SPEED_CAMERA_ON);
      d.Click(IDC_TV_CMMB_SOFT);
      if (saveFails) {
        // A directory in place of the settings file makes the save fail. The file has to go first,
        // since a directory cannot be created over it.
        std::filesystem::remove(SettingsPath());
        std::filesystem::create_directory(SettingsPath());
      }
      d.Click(IDC_APPLY);
      // The probe finds no MCU window.
      EXPECT_EQ(d.Text(IDC_STATUS), saveFails ? u"设置保存失败" : u"设置已保存,MCU未响应");
      // The record in memory takes the new values even when the save fails.
      EXPECT_EQ(dlg.m_Settings.Record()[26], 1);
      EXPECT_EQ(dlg.m_Settings.Record()[37], 0);
    });
    // The probe is local to this pass, so it must be unhooked before it goes out of scope.
    SetRemoteWindows(nullptr);
    EXPECT_EQ(notices, 1);
    // The backup stays as it was exactly when the save failed.
    EXPECT_EQ(ReadFile(BackupPath()) == onDisk, saveFails);
    if (saveFails) std::filesystem::remove(SettingsPath());
  }
}

TEST_F(InitAndApply, DestroyDeletesTheDialogFontOnce) {
  int before = LiveFontCount();
  {
    TestDlg dlg;
    Run(dlg, [](TestDlg&) {});
    // The handle is already gone while the object still lives, so the font is released with the
    // window and not first in the destructor.
    EXPECT_EQ(dlg.m_Font.GetSafeHandle(), 0u);
  }
  // Counted after the inner scope, so that the dialog's destructor has run as well.
  EXPECT_EQ(LiveFontCount(), before);
}

}  // namespace
