#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/afx/afx.h"

namespace {

const DialogTemplate kTemplate{
    901, WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, u"System", 8, 0, 0, 100, 80,
    {
        {1, ControlKind::PushButton, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, u"EXIT", 0, 0, 50, 14},
        {1006, ControlKind::PushButton, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, u"OK", 0, 20, 50, 14},
        {1083, ControlKind::CheckBox, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, u"Check28", 0, 40, 43, 10},
    }};

class BaseDlg : public CDialog {
 public:
  BaseDlg() : CDialog(901) {}
  std::vector<std::string> log;

 protected:
  void OnApply() { log.push_back("base apply"); }
  void OnDestroy() { log.push_back("destroy"); CDialog::OnDestroy(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseDlg, CDialog)
  ON_BN_CLICKED(1006, &BaseDlg::OnApply)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// A derived map is searched first and falls back to its base's entries.
class TestDlg : public BaseDlg {
 public:
  CButton m_exit, m_apply, m_box;
  std::vector<WPARAM> unhandledCommands;
  std::function<void(TestDlg&)> onInit;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, 1, m_exit);
    DDX_Control(pDX, 1006, m_apply);
    DDX_Control(pDX, 1083, m_box);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    log.push_back("init");
    if (onInit) onInit(*this);
    return TRUE;
  }
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) unhandledCommands.push_back(wParam);
    return CDialog::DefWindowProc(message, wParam, lParam);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDlg, BaseDlg)
END_MESSAGE_MAP()

class AfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    RegisterDialogTemplate(&kTemplate);
  }
  void TearDown() override { ResetWindowSystem(); }
};

TEST_F(AfxTest, MapRoutesClicksAndLeavesTheRestToDefWindowProc) {
  TestDlg dlg;
  dlg.onInit = [](TestDlg& d) {
    EXPECT_NE(d.m_box.m_hWnd, 0u);
    ClickControl(d.m_apply);
    ClickControl(d.m_box);
    // Another notification code of a mapped control is not a click.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(1006, 5), 0);
    d.SendMessage(WM_COMMAND, 1083, 0);
    ClickControl(d.m_exit);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"init", "base apply", "destroy"}));
  EXPECT_EQ(dlg.unhandledCommands, (std::vector<WPARAM>{MAKEWPARAM(1083, BN_CLICKED), MAKEWPARAM(1006, 5), 1083}));
  EXPECT_EQ(dlg.m_hWnd, 0u);
}

TEST_F(AfxTest, FontObjectReleasesItsHandleOnce) {
  int before = LiveFontCount();
  {
    CFont f;
    ASSERT_TRUE(f.CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, u"Tahoma"));
    EXPECT_EQ(LiveFontCount(), before + 1);
    EXPECT_TRUE(f.DeleteObject());
    EXPECT_FALSE(f.DeleteObject());
  }
  EXPECT_EQ(LiveFontCount(), before);
}

class CountingApp : public CWinApp {
 public:
  int inits = 0, exits = 0;
  BOOL InitInstance() override {
    ++inits;
    return FALSE;
  }
  int ExitInstance() override {
    ++exits;
    return 7;
  }
};

TEST_F(AfxTest, FalseFromInitInstanceSkipsTheLoop) {
  CountingApp app;
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(AfxWinMain(), 7);
  EXPECT_EQ(app.inits, 1);
  EXPECT_EQ(app.exits, 1);
}

}  // namespace
