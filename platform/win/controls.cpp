#include "platform/win/state.h"

namespace win_internal {

// Controls and the plain window keep their own state; their procedure only answers for it.
LRESULT BuiltInProc(Window& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:  // the text itself is stored by SetWindowTextW
      return TRUE;
    case WM_SETFONT:
      w.m_font = static_cast<HFONT>(wParam);
      NotifyChange(w.m_hwnd);
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(w.m_font);
    case WM_SETICON: {
      HICON& slot = wParam == ICON_BIG ? w.m_iconBig : w.m_iconSmall;
      HICON old = slot;
      slot = static_cast<HICON>(lParam);
      NotifyChange(w.m_hwnd);
      return static_cast<LRESULT>(old);
    }
    case BM_GETCHECK:
      return w.m_kind == WindowKind::CheckBox ? w.m_check : 0;
    case BM_SETCHECK:
      if (w.m_kind == WindowKind::CheckBox) {
        int next = wParam == BST_CHECKED ? 1 : 0;
        if (next != w.m_check) {
          w.m_check = next;
          NotifyChange(w.m_hwnd);
        }
      }
      return 0;
    case BM_CLICK:
      ClickControl(w.m_hwnd);
      return 0;
    default:
      return 0;
  }
}

}  // namespace win_internal

using namespace win_internal;

void ClickControl(HWND control) {
  Window* w = Find(control);
  if (!w) return;
  if (w->m_kind == WindowKind::CheckBox && (w->m_style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
    w->m_check = w->m_check ? 0 : 1;
    NotifyChange(control);
  }
  HWND parent = w->m_parent;
  int id = w->m_id;
  if (parent && Find(parent))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), static_cast<LPARAM>(control));
}
