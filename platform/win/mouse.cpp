#include <utility>

#include "platform/win/state.h"

using namespace win_internal;

namespace {

bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool TakesPresses(const Window& w) { return w.m_kind == WindowKind::PushButton || w.m_kind == WindowKind::CheckBox; }

bool Shows(const Window& w) { return w.m_visible && w.m_rect.Width() > 0 && w.m_rect.Height() > 0; }

// x, y relative to the parent's client area.
HWND HitChild(const Window& parent, int x, int y) {
  for (auto it = parent.m_children.rbegin(); it != parent.m_children.rend(); ++it) {
    const Window* c = Find(*it);
    if (!c || !Shows(*c) || !c->m_enabled || !Contains(c->m_rect, x, y)) continue;
    if (HWND inner = HitChild(*c, x - c->m_rect.left, y - c->m_rect.top)) return inner;
    if (TakesPresses(*c)) return c->m_hwnd;
  }
  return 0;
}

void Deliver(MSG* msg, HWND target, int screenX, int screenY) {
  int ox = 0, oy = 0;
  ClientToScreen(target, &ox, &oy);
  msg->hwnd = target;
  msg->lParam = MAKELPARAM(static_cast<WORD>(screenX - ox), static_cast<WORD>(screenY - oy));
}

}  // namespace

namespace win_internal {

bool TakesInput(HWND hwnd) {
  const Window* top = TopLevelOf(hwnd);
  return top && top->m_enabled && top->m_modalBlocks == 0;
}

bool PointerTaken(MSG* msg) {
  int x = GET_X_LPARAM(msg->lParam), y = GET_Y_LPARAM(msg->lParam);
  if (msg->message == WM_LBUTTONDOWN && GetCapture()) ReleaseCapture();
  HWND target = GetCapture();
  if (target && !TakesInput(target)) {
    // A modal dialog came up in front while it was held: let go, without a click.
    ReleaseCapture();
    return false;
  }
  if (!target) target = WindowFromPoint(x, y);
  if (!target) return false;
  Deliver(msg, target, x, y);
  return true;
}

void ForgetCapture(HWND hwnd) {
  if (S().m_capture == hwnd) S().m_capture = 0;
}

}  // namespace win_internal

void mouse_event(DWORD flags, int x, int y, DWORD /*data*/, DWORD /*extraInfo*/) {
  // Window 0 until the loop takes it: where it goes is decided then, as for a key.
  LPARAM at = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
  if (flags & MOUSEEVENTF_MOVE) S().m_queue.push_back(MSG{0, WM_MOUSEMOVE, MK_LBUTTON, at, 0});
  if (flags & MOUSEEVENTF_LEFTDOWN) S().m_queue.push_back(MSG{0, WM_LBUTTONDOWN, MK_LBUTTON, at, 0});
  if (flags & MOUSEEVENTF_LEFTUP) S().m_queue.push_back(MSG{0, WM_LBUTTONUP, 0, at, 0});
}

HWND WindowFromPoint(int x, int y) {
  std::vector<HWND> order = GetTopLevelWindows();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const Window* top = Find(*it);
    if (!Shows(*top) || !Contains(top->m_rect, x, y)) continue;
    // The window under the point takes the press even when it has nothing there to press; one
    // that takes no input still covers what is behind it.
    if (!TakesInput(*it)) return 0;
    HWND hit = HitChild(*top, x - top->m_rect.left, y - top->m_rect.top);
    return hit ? hit : *it;
  }
  return 0;
}

void ClientToScreen(HWND hwnd, int* x, int* y) {
  for (const Window* w = Find(hwnd); w; w = Find(w->m_parent)) {
    *x += w->m_rect.left;
    *y += w->m_rect.top;
  }
}

HWND SetCapture(HWND hwnd) {
  HWND old = S().m_capture;
  if (old == hwnd || !Find(hwnd)) return old;
  S().m_capture = hwnd;
  if (old && Find(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old = std::exchange(S().m_capture, 0);
  if (old && Find(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return Find(S().m_capture) ? S().m_capture : 0; }
