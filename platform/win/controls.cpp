#include "platform/win/state.h"

namespace win_internal {

namespace {

// DM_SETDEFID's number, else the template's default push button.
LRESULT DefaultButtonOf(const Window& dialog) {
  // 0 means no id was set; then the first child styled BS_DEFPUSHBUTTON wins.
  int id = dialog.m_defId;
  for (HWND c : dialog.m_children) {
    if (id) break;
    const Window* child = Find(c);
    if (child->m_kind == WindowKind::PushButton && (child->m_style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      id = child->m_id;
  }
  // Id 1 comes back as low word 1 and high word DC_HASDEFID. PressDefault tests the high word, so
  // a plain 0 means there is no default.
  return id ? static_cast<LRESULT>(MAKEWPARAM(static_cast<WORD>(id), DC_HASDEFID)) : 0;
}

bool TakesPresses(const Window& w) { return w.m_kind == WindowKind::PushButton || w.m_kind == WindowKind::CheckBox; }

void SetPushed(HWND hwnd, bool pushed) {
  Window* w = Find(hwnd);
  if (!w || w->m_pushed == pushed) return;
  w->m_pushed = pushed;
  NotifyChange(hwnd);
}

// A pointer message's point, in the control's coordinates, still lands on the control.
bool StillUnder(HWND hwnd, LPARAM point) {
  int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
  ClientToScreen(hwnd, &x, &y);
  return WindowFromPoint(x, y) == hwnd;
}

// Let go: a release over the control, still shown and enabled, is its click, drawn pushed in
// while the click runs (a send inside it may repaint meanwhile).
void Release(HWND hwnd, LPARAM point) {
  if (!StillUnder(hwnd, point)) {
    ReleaseCapture();
    return;
  }
  // Free before the click: a modal dialog it opens takes the pointer afresh.
  ForgetCapture(hwnd);
  ClickControl(hwnd);
  SetPushed(hwnd, false);
}

}  // namespace

// Controls and the plain window keep their own state; their procedure only answers for it.
LRESULT BuiltInProc(Window& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:  // the text itself is stored by SetWindowTextW
      return TRUE;
    case WM_SETFONT:
      if (w.m_font != static_cast<HFONT>(wParam)) {
        w.m_font = static_cast<HFONT>(wParam);
        NotifyChange(w.m_hwnd);
      }
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(w.m_font);
    case WM_SETICON: {
      HICON& slot = wParam == ICON_BIG ? w.m_iconBig : w.m_iconSmall;
      HICON old = slot;
      slot = static_cast<HICON>(lParam);
      if (old != slot) NotifyChange(w.m_hwnd);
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
    case BM_GETSTATE:
      return (w.m_kind == WindowKind::CheckBox ? w.m_check : 0) | (w.m_pushed ? static_cast<LRESULT>(BST_PUSHED) : 0);
    case BM_SETSTATE:
      if (TakesPresses(w)) SetPushed(w.m_hwnd, wParam != 0);
      return 0;
    case BM_CLICK:
      ClickControl(w.m_hwnd);
      return 0;
    // The pointer: pushed in while pressed and over the control, a click when let go over it.
    case WM_LBUTTONDOWN:
      if (TakesPresses(w) && w.m_visible && w.m_enabled) {
        HWND self = w.m_hwnd;
        SetCapture(self);
        SetPushed(self, true);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == w.m_hwnd) SetPushed(w.m_hwnd, StillUnder(w.m_hwnd, lParam));
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == w.m_hwnd) Release(w.m_hwnd, lParam);
      return 0;
    case WM_CAPTURECHANGED:
      SetPushed(w.m_hwnd, false);
      return 0;
    case WM_KEYDOWN:
      // Space on a focused button is its click; a held key clicks once.
      if ((w.m_kind == WindowKind::PushButton || w.m_kind == WindowKind::CheckBox) && wParam == VK_SPACE &&
          !(lParam & kKeyWasDown) && w.m_visible && w.m_enabled)
        ClickControl(w.m_hwnd);
      return 0;
    case WM_QUERYUISTATE: {
      Window* top = TopLevelOf(w.m_hwnd);
      return top ? top->m_uiState : 0;
    }
    case WM_CHANGEUISTATE: {
      Window* top = TopLevelOf(w.m_hwnd);
      WORD flags = HIWORD(wParam);
      if (!top || (LOWORD(wParam) != UIS_SET && LOWORD(wParam) != UIS_CLEAR)) return 0;
      auto next = static_cast<WORD>(LOWORD(wParam) == UIS_SET ? top->m_uiState | flags : top->m_uiState & ~flags);
      if (next != top->m_uiState) {
        top->m_uiState = next;
        NotifyChange(top->m_focus ? top->m_focus : top->m_hwnd);
      }
      return 0;
    }
    case DM_GETDEFID:
      return w.m_kind == WindowKind::Dialog ? DefaultButtonOf(w) : 0;
    case DM_SETDEFID:
      if (w.m_kind != WindowKind::Dialog) return 0;
      w.m_defId = static_cast<int>(wParam);
      return TRUE;
    default:
      return 0;
  }
}

}  // namespace win_internal

using namespace win_internal;

// Visibility and enabling are not tested here; the Space key and the dialog manager test them
// before calling.
void ClickControl(HWND control) {
  Window* w = Find(control);
  if (!w) return;
  // Toggled before WM_COMMAND goes out, so a parent asking BM_GETCHECK in its handler gets the new
  // state. Other check boxes wait for their parent to set them.
  if (w->m_kind == WindowKind::CheckBox && (w->m_style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
    w->m_check = w->m_check ? 0 : 1;
    NotifyChange(control);
  }
  // Copied out first: the handler may destroy the control, and w is not touched after the send.
  HWND parent = w->m_parent;
  int id = w->m_id;
  if (parent && Find(parent))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), static_cast<LPARAM>(control));
}
