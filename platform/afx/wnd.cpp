#include "platform/afx/afx.h"

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}
void CWnd::SetWindowText(const CString& text) const { ::SetWindowTextW(m_hWnd, text); }
CString CWnd::GetWindowText() const { return ::GetWindowTextW(m_hWnd); }
BOOL CWnd::ShowWindow(int cmd) const { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::EnableWindow(BOOL enable) const { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) const {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
BOOL CWnd::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) const {
  return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
}
void CWnd::CenterWindow(CWnd* /*alternateOwner*/) const { ::CenterWindow(m_hWnd); }
void CWnd::SetFont(CFont* font, BOOL redraw) const {
  ::SendMessageW(m_hWnd, WM_SETFONT, font ? font->GetSafeHandle() : 0, redraw);
}
HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) const {
  return static_cast<HICON>(
      ::SendMessageW(m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, static_cast<LPARAM>(icon)));
}
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const AFX_MSGMAP_ENTRY* e = message == WM_COMMAND ? FindEntry(WM_COMMAND, HIWORD(wParam), LOWORD(wParam))
                                                    : FindEntry(message, 0, 0);
  if (!e) return FALSE;
  switch (e->nSig) {
    case AfxSig_vv:
      (this->*(e->pfn))();
      *result = 0;
      return TRUE;
    case AfxSig_bv:
      *result = (this->*(e->pfnB))();
      return TRUE;
    case AfxSig_lwl:
      *result = (this->*(e->pfnL))(wParam, lParam);
      return TRUE;
    case AfxSig_vw:
      (this->*(e->pfnW))(LOWORD(wParam));
      *result = 0;
      return TRUE;
    case AfxSig_end:
      break;
  }
  return FALSE;
}

// A mapped handler suppresses the default processing, so it is invoked here explicitly.
void CWnd::OnDestroy() { DefWindowProc(WM_DESTROY, 0, 0); }

void CButton::SetCheck(int check) const { ::SendMessageW(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0); }
int CButton::GetCheck() const { return ::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0); }

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  // A control that already has a handle keeps it, so repeated UpdateData calls do not look it up
  // again.
  if (!control.m_hWnd) control.m_hWnd = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, id);
}
