/*
 * Keeps the table of this process's windows and reports changes to them. S().m_windows owns each
 * Window, and other code holds handles and looks them up with Find, because a pointer goes stale
 * once a procedure destroys the window. Changes in what is seen go through NotifyChange or
 * NotifyShowChange to the change listener, and changes to top-level windows or their titles go
 * through TopLevelChanged to the other processes. Handles not found here are passed on to m_remote
 * where a question about another process's window makes sense.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/dbg/dbg.h"
#include "platform/win/state.h"

namespace win_internal {

namespace {

// Called only while m_paintDepth is above 0. The message named is the one CallLocal is running
// now, which leads to the handler that made the change.
void PaintChanged(HWND hwnd) {
  const State& s = S();
  if (s.m_paintPolicy == PaintChangePolicy::kAbort) {
    std::fprintf(stderr, "Paint: window %u changed while painting (message 0x%04X to window %u)\n",
                 static_cast<unsigned>(hwnd), s.m_handlingMsg, static_cast<unsigned>(s.m_handlingHwnd));
    std::abort();
  }
  NKDbgPrintfW(u"Paint: window %d changed while painting (message 0x%04X to window %d)\n", hwnd, s.m_handlingMsg,
               s.m_handlingHwnd);
}

void Notify(HWND hwnd) {
  if (S().m_paintDepth > 0) PaintChanged(hwnd);
  // Passed on all the same: the damage it leaves is painted with the next frame.
  if (S().m_changeListener) S().m_changeListener(hwnd);
}

// Starts at the parent and leaves the window's own flag out. A top-level window has parent 0,
// which Find does not know, so the answer is true.
bool ParentsShown(const Window& w) {
  for (const Window* p = Find(w.m_parent); p; p = Find(p->m_parent))
    if (!p->m_visible) return false;
  return true;
}

}  // namespace

PaintChangePolicy DefaultPaintChangePolicy() {
#if defined(__SANITIZE_ADDRESS__)
  // GCC defines this macro, while Clang answers through __has_feature. That test sits in an #if of
  // its own because a compiler without __has_feature could not parse the call.
  return PaintChangePolicy::kAbort;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return PaintChangePolicy::kAbort;
#else
  return PaintChangePolicy::kReport;
#endif
#else
  return PaintChangePolicy::kReport;
#endif
}

bool Shown(HWND hwnd) {
  const Window* w = Find(hwnd);
  return w && w->m_visible && ParentsShown(*w);
}

State& S() {
  // Built on the first call, so static initialisers in other files can use it whatever order they
  // run in.
  static State state;
  return state;
}

Window* Find(HWND hwnd) {
  auto it = S().m_windows.find(hwnd);
  // Each Window is allocated on its own, so the pointer survives the creation of other windows and
  // lasts until this one is erased.
  return it == S().m_windows.end() ? nullptr : it->second.get();
}

void NotifyChange(HWND hwnd) {
  // 0 is a change of anything.
  if (hwnd && !Shown(hwnd)) return;
  Notify(hwnd);
}

void NotifyShowChange(HWND hwnd) {
  const Window* w = Find(hwnd);
  // Shown would be false for a window that was just hidden, and its disappearance would go
  // unreported.
  if (w && ParentsShown(*w)) Notify(hwnd);
}

void TopLevelChanged() {
  if (S().m_remote) S().m_remote->LocalWindowsChanged();
}

}  // namespace win_internal

using namespace win_internal;

HWND CreateWindowExW(WindowKind kind, DWORD style, DWORD exStyle, const std::u16string& text, int x, int y,
                     int width, int height, HWND parent, int id, WNDPROC proc) {
  if (parent && !Find(parent)) return 0;
  auto w = std::make_unique<Window>();
  // Handles count upwards and a destroyed window's is not put back, so a stale handle finds
  // nothing instead of a newer window. The start at 0x00010000 also keeps them clear of 0 and
  // HWND_BROADCAST.
  HWND hwnd = S().m_nextHandle++;
  w->m_hwnd = hwnd;
  w->m_kind = kind;
  w->m_style = style;
  w->m_exStyle = exStyle;
  w->m_text = text;
  // Right and bottom lie just outside: x 10 and width 50 give left 10 and right 60.
  w->m_rect = RECT{x, y, x + width, y + height};
  w->m_visible = (style & WS_VISIBLE) != 0;
  w->m_enabled = (style & WS_DISABLED) == 0;
  w->m_id = id;
  w->m_parent = parent;
  w->m_proc = std::move(proc);
  // w is empty after this move; the rest goes by handle.
  S().m_windows[hwnd] = std::move(w);
  if (parent) {
    Find(parent)->m_children.push_back(hwnd);
  } else {
    S().m_topLevel.push_back(hwnd);
    TopLevelChanged();
  }
  NotifyChange(hwnd);
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  // m_destroying turns away a procedure that destroys its own window again while handling
  // WM_DESTROY.
  if (!w || w->m_destroying) return FALSE;
  w->m_destroying = true;
  // Asked now, because the window can no longer be found when the change is reported at the end.
  const bool wasShown = Shown(hwnd);
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  // Children go after the parent has seen WM_DESTROY, as their owner may still use them there.
  std::vector<HWND> children = Find(hwnd)->m_children;
  // Walks a copy, since each child removes itself from the parent's m_children.
  for (HWND child : children) DestroyWindow(child);
  w = Find(hwnd);
  HWND parent = w->m_parent;
  // Must come before the window is unlinked, as TopLevelOf needs it and its parents in the table.
  if (Window* top = TopLevelOf(hwnd); top && top->m_focus == hwnd) top->m_focus = 0;
  // Only the font made for the template belongs to the window; m_font is left alone.
  if (w->m_templateFont) DeleteObject(w->m_templateFont);
  if (parent) {
    if (Window* p = Find(parent)) std::erase(p->m_children, hwnd);
  } else {
    std::erase(S().m_topLevel, hwnd);
  }
  // Queued messages for a dead window are dropped rather than dispatched later.
  std::erase_if(S().m_queue, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
  // Clears the capture without WM_CAPTURECHANGED, unlike ReleaseCapture, so the dying window gets
  // no further message.
  ForgetCapture(hwnd);
  // Frees the Window, so w is not used below.
  S().m_windows.erase(hwnd);
  if (!parent) TopLevelChanged();
  // For a top-level window parent is 0, which NotifyChange passes on as a change of anything.
  if (wasShown) NotifyChange(parent);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (Find(hwnd)) return TRUE;
  return S().m_remote && S().m_remote->IsRemote(hwnd) ? TRUE : FALSE;
}

void SetWindowProc(HWND hwnd, WNDPROC proc) {
  // CallLocal runs a copy, so a procedure that replaces itself finishes first and the new one gets
  // the next message.
  if (Window* w = Find(hwnd)) w->m_proc = std::move(proc);
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  return BuiltInProc(*w, msg, wParam, lParam);
}

HWND FindWindowW(LPCWSTR /*className*/, LPCWSTR windowName) {
  if (!windowName) return 0;
  std::u16string name(windowName);
  // Local windows win over remote ones. Find is not checked because DestroyWindow takes a window
  // out of m_topLevel before erasing it.
  for (HWND h : S().m_topLevel)
    if (Find(h)->m_text == name) return h;
  return S().m_remote ? S().m_remote->Find(name) : 0;
}

HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->m_parent : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
  Window* w = Find(dialog);
  if (!w) return 0;
  // Looks at direct children only; if two share an id, the first in m_children is returned.
  for (HWND c : w->m_children)
    if (Find(c)->m_id == id) return c;
  return 0;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->m_id : 0;
}

WindowKind GetWindowKind(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->m_kind : WindowKind::Generic;
}

DWORD GetWindowStyle(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->m_style : 0;
}

DWORD GetWindowExStyle(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->m_exStyle : 0;
}

DWORD GetWindowProcess(HWND hwnd) {
  if (Find(hwnd)) return 0;
  return S().m_remote ? S().m_remote->OwnerOf(hwnd) : 0;
}

BOOL SetWindowTextW(HWND hwnd, const std::u16string& text) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // The procedure sees WM_SETTEXT first, as on the device; the text itself is kept here.
  SendMessageW(hwnd, WM_SETTEXT, 0, 0);
  // The procedure may have destroyed the window, so the old pointer cannot be trusted.
  w = Find(hwnd);
  if (!w) return FALSE;
  // Setting the same text again causes neither a repaint nor a notice to other processes.
  if (w->m_text != text) {
    w->m_text = text;
    if (!w->m_parent) TopLevelChanged();
    NotifyChange(hwnd);
  }
  return TRUE;
}

std::u16string GetWindowTextW(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->m_text : std::u16string();
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // The result is the earlier visibility, not success: showing a hidden window returns FALSE.
  BOOL was = w->m_visible ? TRUE : FALSE;
  bool next = cmd != SW_HIDE;
  if (next != w->m_visible) {
    w->m_visible = next;
    // The style bit follows the flag, so GetWindowStyle agrees with IsWindowVisible.
    if (next) w->m_style |= WS_VISIBLE; else w->m_style &= ~WS_VISIBLE;
    NotifyShowChange(hwnd);
  }
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  // Looks at the window's own flag alone: a visible control in a hidden dialog still gives TRUE,
  // where Shown gives false.
  return w && w->m_visible ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // Tells whether it was disabled before, so enabling an enabled window returns FALSE.
  BOOL wasDisabled = w->m_enabled ? FALSE : TRUE;
  bool next = enable != FALSE;
  if (next != w->m_enabled) {
    w->m_enabled = next;
    if (next) w->m_style &= ~WS_DISABLED; else w->m_style |= WS_DISABLED;
    NotifyChange(hwnd);
  }
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  // A window blocked by a modal dialog still counts as enabled; TakesInput looks at both.
  return w && w->m_enabled ? TRUE : FALSE;
}

HFONT GetWindowFont(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->m_font : 0;
}

HICON GetWindowIcon(HWND hwnd, WPARAM which) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  return which == ICON_BIG ? w->m_iconBig : w->m_iconSmall;
}

std::vector<HWND> GetChildWindows(HWND parent) {
  Window* w = Find(parent);
  // Returned by value, so the caller can destroy children while walking the list.
  return w ? w->m_children : std::vector<HWND>{};
}

void SetChangeListener(std::function<void(HWND)> listener) { S().m_changeListener = std::move(listener); }

void BeginScreenPaint() { ++S().m_paintDepth; }
void EndScreenPaint() {
  // Paints may nest, hence a count; an end without a begin leaves it at 0.
  if (S().m_paintDepth > 0) --S().m_paintDepth;
}
void SetPaintChangePolicy(PaintChangePolicy policy) { S().m_paintPolicy = policy; }

// Only the pointer is kept, so the object must live until it is replaced or the system is reset.
void SetRemoteWindows(IRemoteWindows* remote) { S().m_remote = remote; }
IRemoteWindows* GetRemoteWindows() { return S().m_remote; }

void ResetWindowSystem() {
  // Forgotten, not destroyed: their procedures may refer to objects that are gone.
  S().m_topLevel.clear();
  // m_nextHandle is not set back, so a handle from before the reset does not match a window
  // created after it.
  S().m_windows.clear();
  S().m_remote = nullptr;
  S().m_idleHook = nullptr;
  S().m_changeListener = nullptr;
  S().m_waitSources.clear();
  S().m_blockedHook = nullptr;
  S().m_blockedSources.clear();
  S().m_quitPosted = false;
  S().m_currentSource = 0;
  S().m_screenWidth = 800;
  S().m_screenHeight = 480;
  S().m_asyncKeys.reset();
  S().m_keys.reset();
  S().m_msgFilter = nullptr;
  S().m_capture = 0;
  S().m_paintDepth = 0;
  ResetQueue();
  ResetResources();
}
