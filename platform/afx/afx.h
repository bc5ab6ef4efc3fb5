// The dialog class library's shape: command targets with table-driven message
// maps, windows wrapping handles, modal dialogs bound to template controls.
#pragma once

#include "platform/dbg/dbg.h"
#include "platform/win/win.h"

class CCmdTarget;
class CWnd;

using AFX_PMSG = void (CCmdTarget::*)();
using AFX_PMSG_B = BOOL (CCmdTarget::*)();
using AFX_PMSG_L = LRESULT (CCmdTarget::*)(WPARAM, LPARAM);
using AFX_PMSG_W = void (CCmdTarget::*)(UINT);

// How a map entry's handler is called.
enum AfxSig : UINT {
  AfxSig_end = 0,
  AfxSig_vv,  // void Handler()
  AfxSig_bv,  // BOOL Handler()
  AfxSig_lwl,  // LRESULT Handler(WPARAM, LPARAM)
  AfxSig_vw,   // void Handler(UINT id), for a range of controls
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  AfxSig nSig;
  AFX_PMSG pfn;      // AfxSig_vv
  AFX_PMSG_B pfnB;   // AfxSig_bv
  AFX_PMSG_L pfnL;   // AfxSig_lwl
  AFX_PMSG_W pfnW;   // AfxSig_vw
  UINT nLastID;      // a range nID..nLastID; 0: nID alone
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                        \
 protected:                                          \
  static const AFX_MSGMAP* GetThisMessageMap();      \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                                 \
    using TheBaseClass [[maybe_unused]] = baseClass;                                             \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                  \
  {0, 0, 0, AfxSig_end, nullptr, nullptr, nullptr, nullptr, 0}                            \
  }                                                                        \
  ;                                                                        \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                             \
  }

#define ON_BN_CLICKED(id, memberFxn) \
  {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), AfxSig_vv, static_cast<AFX_PMSG>(memberFxn), nullptr, nullptr, nullptr, 0},
#define ON_WM_DESTROY() \
  {WM_DESTROY, 0, 0, AfxSig_vv, static_cast<AFX_PMSG>(&ThisClass::OnDestroy), nullptr, nullptr, nullptr, 0},
// A message of its own (registered or WM_USER range) handled as LRESULT Handler(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) \
  {static_cast<UINT>(message), 0, 0, AfxSig_lwl, nullptr, nullptr, static_cast<AFX_PMSG_L>(memberFxn), nullptr, 0},
// One notification code from every control numbered first..last, handled as void Handler(UINT id).
// Entries for single controls of the range go before it: the first entry that matches wins.
#define ON_CONTROL_RANGE(code, first, last, memberFxn)                                                        \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(first), AfxSig_vw, nullptr, nullptr, nullptr,      \
   static_cast<AFX_PMSG_W>(memberFxn), static_cast<UINT>(last)},

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // Finds the first entry in this class's map chain; nullptr when none matches.
  const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT code, UINT id) const;
};

class CFont {
 public:
  CFont() = default;
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;
  ~CFont();
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCWSTR face);
  BOOL DeleteObject();
  HFONT GetSafeHandle() const { return m_hObject; }
  operator HFONT() const { return m_hObject; }

  HFONT m_hObject = 0;
};

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void SetWindowText(const CString& text) const;
  CString GetWindowText() const;
  BOOL ShowWindow(int cmd) const;
  BOOL EnableWindow(BOOL enable = TRUE) const;
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) const;
  BOOL SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) const;
  void CenterWindow(CWnd* alternateOwner = nullptr) const;
  void SetFont(CFont* font, BOOL redraw = TRUE) const;
  HICON SetIcon(HICON icon, BOOL bigIcon) const;
  int GetDlgCtrlID() const;

  // A message of this window's modal loop before the dialog manager sees it; TRUE: handled here.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Sees every message first; the map, then DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // What the map leaves unhandled.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = 0;

 protected:
  // TRUE when the map took the message.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void OnDestroy();

  DECLARE_MESSAGE_MAP()
};

class CButton : public CWnd {
 public:
  void SetCheck(int check) const;
  int GetCheck() const;
};

class CStatic : public CWnd {};
class CEdit : public CWnd {};

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
};

// Binds a member control object to the dialog's control of that number.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  virtual int DoModal();
  void EndDialog(int result);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual void OnOK();
  virtual void OnCancel();

 protected:
  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 private:
  BOOL HandleInitDialog();

  DECLARE_MESSAGE_MAP()
};

class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(LPCWSTR appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // The loop that runs when InitInstance returns TRUE.
  virtual int Run();

  std::u16string m_pszAppName;  // the program's file name unless the constructor was given one
  CWnd* m_pMainWnd = nullptr;

  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
// The library's main entry: InitInstance, then the loop or the exit processing.
int AfxWinMain();
