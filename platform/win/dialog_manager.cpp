#include <algorithm>

#include "platform/win/state.h"

using namespace win_internal;

namespace {

bool TabStop(HWND hwnd) {
  Window* w = Find(hwnd);
  // Zero-size controls cannot be seen or touched, so the keyboard passes them over too.
  return w && (w->m_style & WS_TABSTOP) && w->m_visible && w->m_enabled && w->m_rect.Width() > 0 &&
         w->m_rect.Height() > 0;
}

bool BelongsTo(HWND dialog, HWND hwnd) {
  for (Window* w = Find(hwnd); w; w = Find(w->m_parent))
    if (w->m_hwnd == dialog) return true;
  return false;
}

bool Pressable(HWND hwnd) { return Find(hwnd) && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd); }

void PressDefault(HWND dialog, HWND focus) {
  // A focused push button is the default while it has the focus.
  if (GetWindowKind(focus) == WindowKind::PushButton && Pressable(focus)) {
    ClickControl(focus);
    return;
  }
  // No default and nothing pressed: without one the templates' control 1 is the exit, and Enter
  // on a box must not throw away what was ticked.
  LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  if (HIWORD(static_cast<DWORD>(def)) != DC_HASDEFID) return;
  HWND button = GetDlgItem(dialog, LOWORD(static_cast<DWORD>(def)));
  if (Pressable(button)) ClickControl(button);
}

void Cancel(HWND dialog) {
  HWND button = GetDlgItem(dialog, IDCANCEL);
  if (button && !IsWindowEnabled(button)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(button));
}

// TRUE when the key was the dialog manager's own.
bool DialogKey(HWND dialog, const MSG& msg) {
  SendMessageW(dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  Window* d = Find(dialog);
  if (!d) return true;
  HWND focus = d->m_focus;
  bool repeat = (msg.lParam & kKeyWasDown) != 0;
  switch (msg.wParam) {
    case VK_TAB:
      if (HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0 ? TRUE : FALSE)) SetFocus(next);
      return true;
    case VK_RETURN:
      // Held keys repeat; a press happens once.
      if (!repeat) PressDefault(dialog, focus);
      return true;
    case VK_ESCAPE:
      if (!repeat) Cancel(dialog);
      return true;
    default: return false;
  }
}

}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> order = GetChildWindows(dialog);
  size_t n = order.size();
  if (n == 0) return 0;
  auto at = std::find(order.begin(), order.end(), control);
  // Not one of ours: start just outside the list, so the first step lands on an end.
  size_t start = at != order.end() ? static_cast<size_t>(at - order.begin()) : previous ? 0 : n - 1;
  for (size_t step = 1; step <= n; ++step) {
    size_t i = (start + (previous ? n - step % n : step)) % n;
    if (TabStop(order[i])) return order[i];
  }
  return 0;
}

BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
  if (!msg || !Find(dialog) || !BelongsTo(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN && msg->source == 0 && DialogKey(dialog, *msg)) return TRUE;
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

void SetMessageFilterHook(std::function<BOOL(MSG*, int)> hook) { S().m_msgFilter = std::move(hook); }

BOOL CallMsgFilterW(MSG* msg, int code) {
  if (!S().m_msgFilter) return FALSE;
  std::function<BOOL(MSG*, int)> hook = S().m_msgFilter;
  return hook(msg, code);
}
