/*
 * Tests the window layer's message maps, modal dialogs, input path, fonts and application start by
 * running small dialogs and applications against it. A test hands its script to m_onInit, which
 * runs inside DoModal once the controls are bound; the script sends clicks and messages and also
 * has to bring about the closing of the dialog. Handlers write to m_log, while messages no map
 * entry took are collected in m_unhandled, so the two lists together show which way each message
 * went. The window system is global state, so the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/afx/afx.h"

namespace {

// One recorded message; the defaulted comparison lets whole vectors of them be checked at once.
struct Call {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Call&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it in failure output, so a click on
// the apply button with no window handle reads 273(1006,0).
void PrintTo(const Call& c, std::ostream* os) { *os << c.message << "(" << c.wParam << "," << c.lParam << ")"; }

// The test dialog's own controls and messages.
constexpr int kIdExit = IDOK;
// Mapped in BaseDlg, so its click must end up in m_log.
constexpr int kIdApply = 1006;
// Has no map entry on purpose: its clicks show what falls through to DefWindowProc.
constexpr int kIdBox = 1083;
constexpr UINT kMsgOwn = WM_APP + 1;    // mapped with ON_MESSAGE
constexpr UINT kMsgOther = WM_APP + 2;  // mapped nowhere

// The number 901 must match the one BaseDlg passes to CDialog. The box has the automatic style, so
// it changes its own tick when clicked.
const DialogTemplate kTemplate{
    901, WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, u"System", 8, 0, 0, 100, 80,
    {
        {kIdExit, ControlKind::PushButton, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, u"EXIT", 0, 0, 50, 14},
        {kIdApply, ControlKind::PushButton, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, u"OK", 0, 20, 50, 14},
        {kIdBox, ControlKind::CheckBox, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, u"Check28", 0, 40, 43, 10},
    }};

class BaseDlg : public CDialog {
 public:
  BaseDlg() : CDialog(901) {}
  std::vector<std::string> m_log;

 protected:
  void OnApply() { m_log.push_back("base apply"); }
  void OnDestroy() { m_log.push_back("destroy"); CDialog::OnDestroy(); }
  LRESULT OnOwnMessage(WPARAM wParam, LPARAM lParam) {
    m_log.push_back("own " + std::to_string(wParam) + "," + std::to_string(lParam));
    // Mixes both parameters into the result, so a lost or swapped one shows up: 7 and -3 give
    // 6997, while -3 and 7 would give -2993.
    return static_cast<LRESULT>(wParam) * 1000 + lParam;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseDlg, CDialog)
  ON_BN_CLICKED(kIdApply, &BaseDlg::OnApply)
  ON_MESSAGE(kMsgOwn, &BaseDlg::OnOwnMessage)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// A derived map is searched first and falls back to its base's entries.
class TestDlg : public BaseDlg {
 public:
  CButton m_btnExit, m_btnApply, m_chkBox;
  std::vector<Call> m_unhandled;  // what reached DefWindowProc
  // The test's script, run at the end of OnInitDialog; it may stay empty.
  std::function<void(TestDlg&)> m_onInit;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, kIdExit, m_btnExit);
    DDX_Control(pDX, kIdApply, m_btnApply);
    DDX_Control(pDX, kIdBox, m_chkBox);
  }
  BOOL OnInitDialog() override {
    // Has to come first: it binds the controls, which the script uses through their members.
    CDialog::OnInitDialog();
    m_log.push_back("init");
    if (m_onInit) m_onInit(*this);
    return TRUE;
  }
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Keeps only commands and messages from WM_APP up, so that painting, focus and similar traffic
    // does not get into the expected lists.
    if (message == WM_COMMAND || message >= WM_APP) m_unhandled.push_back({message, wParam, lParam});
    return CDialog::DefWindowProc(message, wParam, lParam);
  }
  DECLARE_MESSAGE_MAP()
};

// Left empty so that the tests can pass only if the search goes on into BaseDlg's entries, and
// from there to CDialog's for IDOK.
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

// Only the plain click on the apply button reaches a handler of the test's own. The box's click,
// the apply button's code 5 and the bare command for the box all fall through, in the order they
// were made. The exit click appears in neither list because CDialog itself handles IDOK.
TEST_F(AfxTest, MapRoutesClicksAndLeavesTheRestToDefWindowProc) {
  TestDlg dlg;
  dlg.m_onInit = [](TestDlg& d) {
    EXPECT_NE(d.m_chkBox.m_hWnd, 0u);
    ClickControl(d.m_btnApply);
    ClickControl(d.m_chkBox);
    // Another notification code of a mapped control is not a click.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(kIdApply, 5), 0);
    // Same wParam as a real click, since BN_CLICKED is 0; only the missing window handle in lParam
    // tells the two apart in m_unhandled.
    d.SendMessage(WM_COMMAND, kIdBox, 0);
    ClickControl(d.m_btnExit);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_log, (std::vector<std::string>{"init", "base apply", "destroy"}));
  EXPECT_EQ(dlg.m_unhandled,
            (std::vector<Call>{{WM_COMMAND, MAKEWPARAM(kIdBox, BN_CLICKED), static_cast<LPARAM>(dlg.m_chkBox.m_hWnd)},
                               {WM_COMMAND, MAKEWPARAM(kIdApply, 5), 0},
                               {WM_COMMAND, static_cast<WPARAM>(kIdBox), 0}}));
  EXPECT_EQ(dlg.m_hWnd, 0u);
}

TEST_F(AfxTest, OwnMessageEntryGetsItsParametersAndGivesTheResult) {
  TestDlg dlg;
  // The value for the unmapped message starts at -1, so the 0 expected later proves that a result
  // came back.
  LRESULT own = 0, ownPosted = 0, other = -1;
  dlg.m_onInit = [&](TestDlg& d) {
    own = d.SendMessage(kMsgOwn, 7, -3);
    other = d.SendMessage(kMsgOther, 4, 5);
    // A posted one goes the same way once dispatched.
    d.PostMessage(kMsgOwn, 2, 9);
    MSG m;
    // Takes the posted message out by hand, because the modal loop would discard the result that
    // this test wants to see.
    ASSERT_TRUE(PeekMessageW(&m));
    ownPosted = DispatchMessageW(&m);
    ClickControl(d.m_btnExit);
  };
  dlg.DoModal();
  EXPECT_EQ(own, 6997);
  EXPECT_EQ(ownPosted, 2009);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(dlg.m_log, (std::vector<std::string>{"init", "own 7,-3", "own 2,9", "destroy"}));
  // Only the unmapped message reached DefWindowProc; the exit click is routed by the map.
  EXPECT_EQ(dlg.m_unhandled, (std::vector<Call>{{kMsgOther, 4, 5}}));
}

// A tap and a key take one road: the queue, the modal loop's filter (PreTranslateMessage), the
// dialog manager, the control. A filter that eats input eats both.
class FilteringDlg : public TestDlg {
 public:
  bool m_eat = false;
  struct Seen {
    HWND hwnd;
    UINT message;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> m_seen;

 protected:
  // Notes the four tap and key messages before deciding, so m_seen is the same whether they are
  // eaten or not. TRUE tells the loop that the message is dealt with and must not be dispatched.
  BOOL PreTranslateMessage(MSG* pMsg) override {
    bool input = pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONUP || pMsg->message == WM_KEYDOWN ||
                 pMsg->message == WM_KEYUP;
    if (!input) return TestDlg::PreTranslateMessage(pMsg);
    m_seen.push_back({pMsg->hwnd, pMsg->message});
    return m_eat ? TRUE : FALSE;
  }
};

TEST_F(AfxTest, ATapAndAKeyReachAControlThroughTheSameFilter) {
  for (bool eat : {false, true}) {
    SCOPED_TRACE(eat ? "eaten" : "let through");
    FilteringDlg dlg;
    dlg.m_eat = eat;
    HWND box = 0;
    dlg.m_onInit = [&](TestDlg& d) {
      box = d.m_chkBox.m_hWnd;
      // Keyboard input goes to the focused window, so without this the Space key would not be
      // aimed at the box.
      SetFocus(box);
      // The middle of the box, worked out in its own coordinates and then turned into the screen
      // position that mouse_event is given here.
      RECT r = GetWindowRect(box);
      int x = r.Width() / 2, y = r.Height() / 2;
      ClientToScreen(box, &x, &y);
      // Taken by the loop once the dialog shows: the tap ticks the box, Space unticks it.
      mouse_event(MOUSEEVENTF_LEFTDOWN, x, y, 0, 0);
      mouse_event(MOUSEEVENTF_LEFTUP, x, y, 0, 0);
      keybd_event(VK_SPACE, 0, 0, 0);
      keybd_event(VK_SPACE, 0, KEYEVENTF_KEYUP, 0);
      // Posted, not sent, so that the modal loop gets to run and take the input before the dialog
      // closes.
      d.PostMessage(WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    using S = FilteringDlg::Seen;
    EXPECT_EQ(dlg.m_seen,
              (std::vector<S>{{box, WM_LBUTTONDOWN}, {box, WM_LBUTTONUP}, {box, WM_KEYDOWN}, {box, WM_KEYUP}}));
    const Call click{WM_COMMAND, MAKEWPARAM(kIdBox, BN_CLICKED), static_cast<LPARAM>(box)};
    // Let through, the tap and the Space key each make one click, so the same entry is expected
    // twice; eaten, neither reaches the box and no click arises.
    const std::vector<Call> clicks = eat ? std::vector<Call>{} : std::vector<Call>{click, click};
    EXPECT_EQ(dlg.m_unhandled, clicks);
  }
}

TEST_F(AfxTest, FontObjectReleasesItsHandleOnce) {
  int before = LiveFontCount();
  {
    CFont f;
    ASSERT_TRUE(f.CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, u"Tahoma"));
    EXPECT_EQ(LiveFontCount(), before + 1);
    EXPECT_TRUE(f.DeleteObject());
    // The first call gave up the handle, so a second one has nothing to delete and must say so.
    EXPECT_FALSE(f.DeleteObject());
  }
  // Checked after the destructor has run as well: a second release there would bring the count
  // below its starting value.
  EXPECT_EQ(LiveFontCount(), before);
}

class CountingApp : public CWinApp {
 public:
  using CWinApp::CWinApp;
  int m_nInits = 0, m_nExits = 0;
  BOOL InitInstance() override {
    ++m_nInits;
    return FALSE;
  }
  int ExitInstance() override {
    ++m_nExits;
    // An unusual exit code, so that the test can tell it was this value that AfxWinMain returned.
    return 7;
  }
};

// When InitInstance returns FALSE, AfxWinMain goes straight to ExitInstance and returns its
// result. Constructing the application object is enough to make it the one AfxGetApp gives.
TEST_F(AfxTest, FalseFromInitInstanceSkipsTheLoop) {
  CountingApp app;
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(AfxWinMain(), 7);
  EXPECT_EQ(app.m_nInits, 1);
  EXPECT_EQ(app.m_nExits, 1);
}

// Without a name the application takes the program's file name, so renaming the test binary breaks
// the first check. The second shows that a given name wins and that text outside ASCII survives.
TEST_F(AfxTest, AppNameIsTheProgramsOwnUnlessGiven) {
  EXPECT_EQ(CountingApp().m_pszAppName, u"afx_tests");  // this test program's file name
  EXPECT_EQ(CountingApp(u"其他").m_pszAppName, u"其他");
}

}  // namespace
