#include <set>

#include "tests/support/dialog_harness.h"

namespace {

class McuReplies : public DialogTest {
 protected:
  // Sent, not posted, so the handler has finished when this returns and the checks need no Pump.
  void Reply(TestDlg& d, WPARAM item, LPARAM value) { ::SendMessageW(d.m_hWnd, MSG_MCUSETRETURN, item, value); }
  std::set<UINT> Ticked(TestDlg& d, std::initializer_list<UINT> ids) {
    std::set<UINT> s;
    for (UINT id : ids)
      if (d.Ticked(id)) s.insert(id);
    return s;
  }
};

TEST_F(McuReplies, EncoderWordClicksItsBoxes) {
  const std::initializer_list<UINT> group{IDC_ENCODER_NONE, IDC_ENCODER_VOLUME, IDC_ENCODER_DIRECTION,
                                          IDC_ENCODER_BOTH, IDC_LINES_SAME,     IDC_LINES_DIFFER,
                                          IDC_NAVI_KEY_OFF, IDC_NAVI_KEY_ON,    IDC_MULTI_ANGLE};
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    // 0x47 is 64 + 4 + 3: the low two bits choose the encoder (3 is both), bit 2 means differing
    // lines, bit 3 (clear here) the navigation key and bit 6 multi-angle. The BMQ line prints the
    // first three as 3,1,0 and then the whole word, 71.
    Reply(d, MCU_ITEM_PANEL_KEYS, 0x47);
    EXPECT_EQ(Ticked(d, group),
              (std::set<UINT>{IDC_ENCODER_BOTH, IDC_LINES_DIFFER, IDC_NAVI_KEY_OFF, IDC_MULTI_ANGLE}));
    EXPECT_EQ(d.m_bMultiAngle, 1);
    EXPECT_TRUE(DebugContains(u"BMQ = 3,1,0,71\n"));
    EXPECT_TRUE(DebugContains(u"MSG_MCUSETRETURN  1,71\n"));

    // Bit 6 clear leaves the multi-angle box and flag as they are.
    Reply(d, MCU_ITEM_PANEL_KEYS, 0x08);
    EXPECT_EQ(Ticked(d, group), (std::set<UINT>{IDC_ENCODER_NONE, IDC_LINES_SAME, IDC_NAVI_KEY_ON, IDC_MULTI_ANGLE}));
    EXPECT_EQ(d.m_bMultiAngle, 1);
    EXPECT_TRUE(DebugContains(u"BMQ = 0,0,1,8\n"));
  });
}

TEST_F(McuReplies, TunerReportsClickAndJudgeOnlyAfterApply) {
  const std::initializer_list<UINT> tuners{IDC_TUNER_AUTO, IDC_TUNER_7541, IDC_TUNER_7540, IDC_TUNER_SANYO};
  CreateRecordingMcu();
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    Reply(d, MCU_ITEM_TUNER, 3);
    EXPECT_EQ(Ticked(d, tuners), (std::set<UINT>{IDC_TUNER_SANYO}));
    EXPECT_EQ(d.Text(IDC_STATUS), u"");  // not waiting: no verdict
    for (LPARAM bad : {4, -1}) {
      Reply(d, MCU_ITEM_TUNER, bad);
      EXPECT_EQ(Ticked(d, tuners), (std::set<UINT>{IDC_TUNER_SANYO}));
      d.Click(IDC_APPLY);
      Reply(d, MCU_ITEM_TUNER, bad);
      EXPECT_EQ(d.Text(IDC_STATUS), u"高频头选择失败") << bad;
      EXPECT_FALSE(d.m_apply.AwaitsReply());
    }
    d.Click(IDC_TUNER_7541);
    d.Click(IDC_APPLY);
    Reply(d, MCU_ITEM_TUNER, 1);
    EXPECT_EQ(d.Text(IDC_STATUS), u"设置成功,重启后生效");
    EXPECT_EQ(Ticked(d, tuners), (std::set<UINT>{IDC_TUNER_7541}));
    // A report of a box that is not ticked is a failure.
    d.Click(IDC_APPLY);
    Reply(d, MCU_ITEM_TUNER, 2);
    EXPECT_EQ(d.Text(IDC_STATUS), u"高频头选择失败");
    EXPECT_EQ(Ticked(d, tuners), (std::set<UINT>{IDC_TUNER_7540}));
  });
}

// Posted replies come in the order of the sends: the tuner's answer may follow others.
TEST_F(McuReplies, TheAnswerToTheTunerSendIsJudgedAfterOtherReplies) {
  CreateRecordingMcu();
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    Reply(d, MCU_ITEM_FM_SENS, 10);  // the MCU has answered since its window was found
    d.Click(IDC_TUNER_7541);
    d.Click(IDC_APPLY);
    ASSERT_EQ(d.Text(IDC_STATUS), u"设置成功,重启后生效");
    Reply(d, MCU_ITEM_REAR, 1);
    EXPECT_TRUE(d.m_apply.AwaitsReply());
    Reply(d, MCU_ITEM_TUNER, 2);
    EXPECT_EQ(d.Text(IDC_STATUS), u"高频头选择失败");
    // Only the first tuner reply after the send is its answer.
    Reply(d, MCU_ITEM_TUNER, 1);
    EXPECT_EQ(d.Text(IDC_STATUS), u"高频头选择失败");
  });
}

// Without a tuner send there is no answer to wait for: only the first reply after Apply may
// judge, when it is the tuner's.
TEST_F(McuReplies, WithoutATunerSendOnlyTheFirstReplyAfterApplyIsJudged) {
  CreateRecordingMcu();
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    Reply(d, MCU_ITEM_FM_SENS, 10);
    d.Click(IDC_APPLY);
    ASSERT_EQ(d.Text(IDC_STATUS), u"设置成功,重启后生效");
    Reply(d, MCU_ITEM_REAR, 1);
    Reply(d, MCU_ITEM_TUNER, 2);
    EXPECT_EQ(d.Text(IDC_STATUS), u"设置成功,重启后生效");
    EXPECT_FALSE(d.m_apply.AwaitsReply());
  });
}

TEST_F(McuReplies, SensitivitiesShowAndStepFromTheReportedValue) {
  HWND mcu = CreateRecordingMcu();
  (void)mcu;
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    d.Pump();
    m_mcu.clear();
    // Each step is taken from the last reported value, not from the last one sent, and from 0
    // before a report: three plus clicks send 1 each time and a minus sends -1. A reported 12 then
    // gives 11, and -3 gives -2 and -4.
    for (int i = 0; i < 3; ++i) d.Click(IDC_FM_PLUS);
    d.Click(IDC_FM_MINUS);
    EXPECT_EQ(d.Text(IDC_FM_SENS), u"");
    Reply(d, MCU_ITEM_FM_SENS, 12);
    EXPECT_EQ(d.Text(IDC_FM_SENS), u"12");
    EXPECT_TRUE(DebugContains(u"12\n"));
    d.Click(IDC_FM_MINUS);
    Reply(d, MCU_ITEM_AM_SENS, -3);
    EXPECT_EQ(d.Text(IDC_AM_SENS), u"-3");
    d.Click(IDC_AM_PLUS);
    d.Click(IDC_AM_MINUS);
    // One step past the largest value wraps round to INT32_MIN.
    Reply(d, MCU_ITEM_AM_SENS, 0x7FFFFFFF);
    d.Click(IDC_AM_PLUS);
  });
  const UINT S = MSG_MCUSET;
  EXPECT_EQ(m_mcu,
            (std::vector<McuMessage>{
                {S, 2, 1}, {S, 2, 1}, {S, 2, 1}, {S, 2, -1}, {S, 2, 11}, {S, 3, -2}, {S, 3, -4}, {S, 3, INT32_MIN}}));
}

TEST_F(McuReplies, SensitivityButtonsSendNothingWithoutTheMcu) {
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    for (UINT id : {IDC_FM_PLUS, IDC_FM_MINUS, IDC_AM_PLUS, IDC_AM_MINUS}) d.Click(id);
    EXPECT_EQ(d.sentToMcu, std::vector<McuMessage>{});
    // Once the window appears the same clicks do go out, so the list above would have shown them.
    HWND mcu = CreateRecordingMcu();
    ::SendMessageW(d.m_hWnd, WM_REMOTEWINDOWSCHANGED, 0, 0);
    // The change message makes the dialog look for the window again; without a handle the click
    // below would prove nothing.
    ASSERT_EQ(d.m_hMcuWnd, mcu);
    d.Click(IDC_FM_PLUS);
    EXPECT_EQ(d.sentToMcu, (std::vector<McuMessage>{{MSG_MCUSET, MCU_ITEM_FM_SENS, 1}}));
  });
}

// On the unit the save's success text and the tuner verdict read the same; distinct
// stand-ins show which event wrote the status line.
TEST_F(McuReplies, StatusLineTellsTheSaveFromTheTunerVerdict) {
  const res::SetupStatusTexts texts{u"saved", u"tuner matched", u"tuner failed", u"applying", u"save failed",
                                    u"mcu silent"};
  CreateRecordingMcu();
  TestDlg dlg;
  dlg.m_pStatusTexts = &texts;
  Run(dlg, [&](TestDlg& d) {
    Reply(d, MCU_ITEM_FM_SENS, 10);
    d.Click(IDC_TUNER_7541);
    d.Click(IDC_APPLY);
    EXPECT_EQ(d.Text(IDC_STATUS), u"saved");
    Reply(d, MCU_ITEM_TUNER, 1);
    EXPECT_EQ(d.Text(IDC_STATUS), u"tuner matched");
    d.Click(IDC_APPLY);
    Reply(d, MCU_ITEM_TUNER, 2);
    EXPECT_EQ(d.Text(IDC_STATUS), u"tuner failed");
  });
  // What the unit shows.
  const res::SetupStatusTexts& unit = res::kSetupStatusTexts;
  EXPECT_EQ(std::u16string(unit.saved), u"设置成功,重启后生效");
  EXPECT_EQ(std::u16string(unit.tunerMatched), u"设置成功,重启后生效");
  EXPECT_EQ(std::u16string(unit.tunerFailed), u"高频头选择失败");
  EXPECT_EQ(std::u16string(unit.applying), u"正在设置...");
  EXPECT_EQ(std::u16string(unit.saveFailed), u"设置保存失败");
  EXPECT_EQ(std::u16string(unit.mcuSilent), u"设置已保存,MCU未响应");
}

TEST_F(McuReplies, NavigationVoiceFollowsBothFlags) {
  const std::initializer_list<UINT> voice{IDC_VOICE_NORMAL, IDC_VOICE_FIXED, IDC_VOICE_ADJUSTABLE};
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    // A rear value of 0 gives the normal voice whatever the other flag is. With rear non-zero,
    // control volume 0 gives fixed and anything else adjustable, so 5 and 9 work like 1. The flag
    // itself keeps the reported 9.
    Reply(d, MCU_ITEM_CONTROL_VOL, 0);
    EXPECT_EQ(Ticked(d, voice), (std::set<UINT>{IDC_VOICE_NORMAL}));  // rear is still 0
    Reply(d, MCU_ITEM_REAR, 5);
    EXPECT_EQ(Ticked(d, voice), (std::set<UINT>{IDC_VOICE_FIXED}));
    Reply(d, MCU_ITEM_CONTROL_VOL, 9);
    EXPECT_EQ(Ticked(d, voice), (std::set<UINT>{IDC_VOICE_ADJUSTABLE}));
    Reply(d, MCU_ITEM_REAR, 0);
    EXPECT_EQ(Ticked(d, voice), (std::set<UINT>{IDC_VOICE_NORMAL}));
    EXPECT_EQ(d.m_bControlVol, 9);
  });
}

TEST_F(McuReplies, UnknownItemsOnlyClearTheWait) {
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    for (WPARAM item : {WPARAM{6}, WPARAM{0xFFFFFFFFu}}) {
      d.Click(IDC_APPLY);
      ASSERT_TRUE(d.m_apply.AwaitsReply());
      std::vector<CString> before;
      for (HWND h : ::GetChildWindows(d.m_hWnd))
        before.push_back(::GetWindowTextW(h) + (::SendMessageW(h, BM_GETCHECK, 0, 0) ? u"+" : u"-"));
      Reply(d, item, 1);
      std::vector<CString> after;
      for (HWND h : ::GetChildWindows(d.m_hWnd))
        after.push_back(::GetWindowTextW(h) + (::SendMessageW(h, BM_GETCHECK, 0, 0) ? u"+" : u"-"));
      EXPECT_EQ(after, before);
      EXPECT_FALSE(d.m_apply.AwaitsReply());
    }
  });
  EXPECT_TRUE(DebugContains(u"MSG_MCUSETRETURN  6,1\n"));
  EXPECT_TRUE(DebugContains(u"MSG_MCUSETRETURN  -1,1\n"));
}

TEST_F(McuReplies, RepliesFromAnotherProcessCountOnlyFromTheMcuOwner) {
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    // No MCU window known: another process's reply is ignored.
    ::DeliverSentMessage(77, d.m_hWnd, MSG_MCUSETRETURN, MCU_ITEM_TUNER, 2);
    // The same reply ticks this box below when it comes from process 0, so only the source makes
    // the difference.
    EXPECT_FALSE(d.Ticked(IDC_TUNER_7540));
    EXPECT_TRUE(DebugContains(u"MSG_MCUSETRETURN from process 77 ignored\n"));
    // Our own process may still reply (the MCU stand-in of these tests lives here).
    ::DeliverSentMessage(0, d.m_hWnd, MSG_MCUSETRETURN, MCU_ITEM_TUNER, 2);
    EXPECT_TRUE(d.Ticked(IDC_TUNER_7540));
  });
}

}  // namespace
