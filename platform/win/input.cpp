#include "platform/win/state.h"

namespace win_internal {

Window* TopLevelOf(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w && w->m_parent) w = Find(w->m_parent);
  return w;
}

bool MessageTaken(MSG* msg) {
  if (msg->hwnd != 0) return true;
  if (msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP || msg->message == WM_MOUSEMOVE)
    return PointerTaken(msg);
  bool key = msg->message == WM_KEYDOWN || msg->message == WM_KEYUP;
  if (!key) return true;
  // The keyboard's own: its state counts even when no window is there to take it.
  S().m_keys.set(msg->wParam & 0xFF, msg->message == WM_KEYDOWN);
  // A key goes where the focus is once the keys before it have been handled, so Tab then Space
  // reaches the control Tab moved to.
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  msg->hwnd = target;
  // Behind a modal dialog (shown in front only once it is initialised), a key is lost, as a tap is.
  return target != 0 && TakesInput(target);
}

}  // namespace win_internal

using namespace win_internal;

namespace {

short KeyState(bool down) { return down ? static_cast<short>(-0x8000) : 0; }

// The character a key types without modifiers other than Shift; 0 for none.
char16_t CharOf(WPARAM vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<char16_t>(shift ? vk : vk - 'A' + 'a');
  // Shifted digits depend on the layout, which this platform does not know: they type nothing.
  if (vk >= '0' && vk <= '9') return shift ? 0 : static_cast<char16_t>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return static_cast<char16_t>(u'0' + (vk - VK_NUMPAD0));
  switch (vk) {
    case VK_BACK: return u'\b';
    case VK_TAB: return u'\t';
    case VK_RETURN: return u'\r';
    case VK_ESCAPE: return 0x1B;
    case VK_SPACE: return u' ';
    default: return 0;
  }
}

}  // namespace

void keybd_event(BYTE vk, BYTE /*scan*/, DWORD flags, DWORD /*extraInfo*/) {
  bool up = (flags & KEYEVENTF_KEYUP) != 0;
  bool wasDown = S().m_asyncKeys.test(vk);
  S().m_asyncKeys.set(vk, !up);
  // lParam as the device gives it: repeat count 1, bit 30 the previous state, bit 31 a release.
  LPARAM lParam = 1 | (wasDown ? kKeyWasDown : 0) | (up ? static_cast<LPARAM>(0x80000000u) : 0);
  // Window 0 until the loop takes it: the focus is decided then.
  S().m_queue.push_back(MSG{0, up ? WM_KEYUP : WM_KEYDOWN, vk, lParam, 0});
}

short GetKeyState(int vk) { return vk >= 0 && vk < 256 ? KeyState(S().m_keys.test(vk)) : 0; }
short GetAsyncKeyState(int vk) { return vk >= 0 && vk < 256 ? KeyState(S().m_asyncKeys.test(vk)) : 0; }

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN || !Find(msg->hwnd)) return FALSE;
  char16_t c = CharOf(msg->wParam, GetKeyState(VK_SHIFT) < 0);
  if (!c) return FALSE;
  // First in the queue: the character belongs to this key press, before any later input.
  S().m_queue.push_front(MSG{msg->hwnd, WM_CHAR, c, msg->lParam, 0});
  return TRUE;
}

HWND SetFocus(HWND hwnd) {
  Window* top = TopLevelOf(hwnd);
  if (!top) return 0;
  HWND old = top->m_focus;
  if (old == hwnd) return old;
  top->m_focus = hwnd;
  if (old && Find(old)) {
    SendMessageW(old, WM_KILLFOCUS, hwnd, 0);
    NotifyChange(old);
  }
  if (Find(hwnd)) {
    SendMessageW(hwnd, WM_SETFOCUS, old, 0);
    NotifyChange(hwnd);
  }
  return old;
}

HWND GetFocus() {
  Window* front = Find(GetActiveWindow());
  return front && Find(front->m_focus) ? front->m_focus : 0;
}
