/*
 * Answers the messages that built-in controls and plain windows handle themselves, and turns
 * clicks into WM_COMMAND for the parent. BuiltInProc reads or updates fields of the Window,
 * calling NotifyChange when what is shown may differ; Space and BM_CLICK both go through
 * ClickControl. Focus-cue state lives on the top-level window, so its controls share it.
 */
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

}  // namespace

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
      // A wParam other than ICON_BIG selects the small icon. The previous handle is returned, not
      // released.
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
        // A value other than BST_CHECKED clears the box; there is no third state.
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
      // UIS_CLEAR with UISF_HIDEFOCUS drops that bit alone and keeps the others.
      auto next = static_cast<WORD>(LOWORD(wParam) == UIS_SET ? top->m_uiState | flags : top->m_uiState & ~flags);
      if (next != top->m_uiState) {
        top->m_uiState = next;
        // The focused control is the one whose cue appears or vanishes.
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
