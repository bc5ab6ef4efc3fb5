#include <set>

#include "tests/support/dialog_harness.h"

namespace {

class McuReplies : public DialogTest {
 protected:
  void Reply(TestDlg& d, WPARAM item, LPARAM value) { ::SendMessageW(d.m_hWnd, MSG_MCUSETRETURN, item, value); }
  std::set<UINT> Ticked(TestDlg& d, std::initializer_list<UINT> ids) {
    std::set<UINT> s;
    for (UINT id : ids)
      if (d.Ticked(id)) s.insert(id);
    return s;
  }
};

TEST_F(McuReplies, EncoderWordClicksItsBoxes) {
  const std::initializer_list<UINT> group{1000, 1001, 1002, 1003, 1085, 1086, 1099, 1100, 1105};
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    Reply(d, MCU_ITEM_PANEL_KEYS, 0x47);
    EXPECT_EQ(Ticked(d, group), (std::set<UINT>{1003, 1086, 1099, 1105}));
    EXPECT_EQ(d.m_bMultiAngle, 1);
    EXPECT_TRUE(DebugContains(u"BMQ = 3,1,0,71\n"));
    EXPECT_TRUE(DebugContains(u"MSG_MCUSETRETURN  1,71\n"));

    // Bit 6 clear leaves the multi-angle box and flag as they are.
    Reply(d, MCU_ITEM_PANEL_KEYS, 0x08);
    EXPECT_EQ(Ticked(d, group), (std::set<UINT>{1000, 1085, 1100, 1105}));
    EXPECT_EQ(d.m_bMultiAngle, 1);
    EXPECT_TRUE(DebugContains(u"BMQ = 0,0,1,8\n"));
  });
}

TEST_F(McuReplies, TunerReportsClickAndJudgeOnlyAfterApply) {
  const std::initializer_list<UINT> tuners{1008, 1009, 1010, 1107};
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    Reply(d, MCU_ITEM_TUNER, 3);
    EXPECT_EQ(Ticked(d, tuners), (std::set<UINT>{1107}));
    EXPECT_EQ(d.Text(1019), u"");  // not waiting: no verdict
    for (LPARAM bad : {4, -1}) {
      Reply(d, MCU_ITEM_TUNER, bad);
      EXPECT_EQ(Ticked(d, tuners), (std::set<UINT>{1107}));
      d.Click(1006);
      Reply(d, MCU_ITEM_TUNER, bad);
      EXPECT_EQ(d.Text(1019), u"高频头选择失败") << bad;
      EXPECT_EQ(d.m_bWaitReply, 0);
    }
    d.Click(1009);
    d.Click(1006);
    Reply(d, MCU_ITEM_TUNER, 1);
    EXPECT_EQ(d.Text(1019), u"设置成功,重启后生效");
    EXPECT_EQ(Ticked(d, tuners), (std::set<UINT>{1009}));
    // A report of a box that is not ticked is a failure.
    d.Click(1006);
    Reply(d, MCU_ITEM_TUNER, 2);
    EXPECT_EQ(d.Text(1019), u"高频头选择失败");
    EXPECT_EQ(Ticked(d, tuners), (std::set<UINT>{1010}));
  });
}

TEST_F(McuReplies, AnyReplyEndsTheWaitForTheTunerVerdict) {
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    d.Click(1009);
    d.Click(1006);
    ASSERT_EQ(d.Text(1019), u"设置成功,重启后生效");
    Reply(d, MCU_ITEM_REAR, 1);
    Reply(d, MCU_ITEM_TUNER, 2);
    EXPECT_EQ(d.Text(1019), u"设置成功,重启后生效");
  });
}

TEST_F(McuReplies, SensitivitiesShowAndStepFromTheReportedValue) {
  HWND mcu = CreateRecordingMcu();
  (void)mcu;
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    d.Pump();
    mcu_.clear();
    for (int i = 0; i < 3; ++i) d.Click(1014);
    d.Click(1015);
    EXPECT_EQ(d.Text(1016), u"");
    Reply(d, MCU_ITEM_FM_SENS, 12);
    EXPECT_EQ(d.Text(1016), u"12");
    EXPECT_TRUE(DebugContains(u"12\n"));
    d.Click(1015);
    Reply(d, MCU_ITEM_AM_SENS, -3);
    EXPECT_EQ(d.Text(1022), u"-3");
    d.Click(1020);
    d.Click(1021);
    Reply(d, MCU_ITEM_AM_SENS, 0x7FFFFFFF);
    d.Click(1020);
  });
  const UINT S = MSG_MCUSET;
  EXPECT_EQ(mcu_, (std::vector<McuMessage>{{S, 2, 1}, {S, 2, 1}, {S, 2, 1}, {S, 2, -1}, {S, 2, 11}, {S, 3, -2},
                                           {S, 3, -4}, {S, 3, INT32_MIN}}));
}

TEST_F(McuReplies, SensitivityButtonsDoNothingWithoutTheMcu) {
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    d.Click(1014);
    d.Click(1021);
    EXPECT_EQ(d.m_nFmSens, 0);
  });
}

TEST_F(McuReplies, NavigationVoiceFollowsBothFlags) {
  const std::initializer_list<UINT> voice{1108, 1109, 1110};
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    Reply(d, MCU_ITEM_CONTROL_VOL, 0);
    EXPECT_EQ(Ticked(d, voice), (std::set<UINT>{1108}));  // rear is still 0
    Reply(d, MCU_ITEM_REAR, 5);
    EXPECT_EQ(Ticked(d, voice), (std::set<UINT>{1109}));
    Reply(d, MCU_ITEM_CONTROL_VOL, 9);
    EXPECT_EQ(Ticked(d, voice), (std::set<UINT>{1110}));
    Reply(d, MCU_ITEM_REAR, 0);
    EXPECT_EQ(Ticked(d, voice), (std::set<UINT>{1108}));
    EXPECT_EQ(d.m_bControlVol, 9);
  });
}

TEST_F(McuReplies, UnknownItemsOnlyClearTheWait) {
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    for (WPARAM item : {WPARAM{6}, WPARAM{0xFFFFFFFFu}}) {
      std::vector<CString> before;
      for (HWND h : ::GetChildWindows(d.m_hWnd))
        before.push_back(::GetWindowTextW(h) + (::SendMessageW(h, BM_GETCHECK, 0, 0) ? u"+" : u"-"));
      d.m_bWaitReply = 1;
      Reply(d, item, 1);
      std::vector<CString> after;
      for (HWND h : ::GetChildWindows(d.m_hWnd))
        after.push_back(::GetWindowTextW(h) + (::SendMessageW(h, BM_GETCHECK, 0, 0) ? u"+" : u"-"));
      EXPECT_EQ(after, before);
      EXPECT_EQ(d.m_bWaitReply, 0);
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
    EXPECT_FALSE(d.Ticked(1010));
    EXPECT_TRUE(DebugContains(u"MSG_MCUSETRETURN from process 77 ignored\n"));
    // Our own process may still reply (the MCU stand-in of these tests lives here).
    ::DeliverSentMessage(0, d.m_hWnd, MSG_MCUSETRETURN, MCU_ITEM_TUNER, 2);
    EXPECT_TRUE(d.Ticked(1010));
  });
}

}  // namespace
