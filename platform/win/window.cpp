#include <algorithm>

#include "platform/win/state.h"

namespace win_internal {

State& S() {
  static State state;
  return state;
}

Window* Find(HWND hwnd) {
  auto it = S().windows.find(hwnd);
  return it == S().windows.end() ? nullptr : it->second.get();
}

void NotifyChange(HWND hwnd) {
  if (S().changeListener) S().changeListener(hwnd);
}

namespace {

void TopLevelChanged() {
  if (S().remote) S().remote->LocalWindowsChanged();
}

// Built-in behaviour of controls and the plain window: they keep their own state.
LRESULT BuiltInProc(Window& w, UINT msg, WPARAM wParam, LPARAM lParam) {

  switch (msg) {
    case WM_SETTEXT:  // the text itself is stored by SetWindowTextW
      return TRUE;
    case WM_SETFONT:
      w.font = static_cast<HFONT>(wParam);
      NotifyChange(w.hwnd);
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(w.font);
    case WM_SETICON: {
      HICON old = wParam == ICON_BIG ? w.iconBig : w.iconSmall;
      (wParam == ICON_BIG ? w.iconBig : w.iconSmall) = static_cast<HICON>(lParam);
      NotifyChange(w.hwnd);
      return static_cast<LRESULT>(old);
    }
    case BM_GETCHECK:
      return w.kind == WindowKind::CheckBox ? w.check : 0;
    case BM_SETCHECK:
      if (w.kind == WindowKind::CheckBox) {
        int next = wParam == BST_CHECKED ? 1 : 0;
        if (next != w.check) {
          w.check = next;
          NotifyChange(w.hwnd);
        }
      }
      return 0;
    case BM_CLICK:
      ClickControl(w.hwnd);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

}  // namespace win_internal

using namespace win_internal;

HWND CreateWindowExW(WindowKind kind, DWORD style, DWORD exStyle, const std::u16string& text, int x, int y,
                     int width, int height, HWND parent, int id, WNDPROC proc) {
  if (parent && !Find(parent)) return 0;
  auto w = std::make_unique<Window>();
  HWND hwnd = S().nextHandle++;
  w->hwnd = hwnd;
  w->kind = kind;
  w->style = style;
  w->exStyle = exStyle;
  w->text = text;
  w->rect = RECT{x, y, x + width, y + height};
  w->visible = (style & WS_VISIBLE) != 0;
  w->enabled = (style & WS_DISABLED) == 0;
  w->id = id;
  w->parent = parent;
  w->proc = std::move(proc);
  S().windows[hwnd] = std::move(w);
  if (parent) {
    Find(parent)->children.push_back(hwnd);
  } else {
    S().topLevel.push_back(hwnd);
    TopLevelChanged();
  }
  NotifyChange(hwnd);
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || w->destroying) return FALSE;
  w->destroying = true;
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  // Children go after the parent has seen WM_DESTROY, as their owner may still use them there.
  std::vector<HWND> children = Find(hwnd)->children;
  for (HWND child : children) DestroyWindow(child);
  w = Find(hwnd);
  HWND parent = w->parent;
  if (w->templateFont) DeleteObject(w->templateFont);
  if (parent) {
    if (Window* p = Find(parent)) std::erase(p->children, hwnd);
  } else {
    std::erase(S().topLevel, hwnd);
  }
  // Queued messages for a dead window are dropped rather than dispatched later.
  std::erase_if(S().queue, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
  S().windows.erase(hwnd);
  if (!parent) TopLevelChanged();
  NotifyChange(parent);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (Find(hwnd)) return TRUE;
  return S().remote && S().remote->IsRemote(hwnd) ? TRUE : FALSE;
}

void SetWindowProc(HWND hwnd, WNDPROC proc) {
  if (Window* w = Find(hwnd)) w->proc = std::move(proc);
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  return BuiltInProc(*w, msg, wParam, lParam);
}

HWND FindWindowW(LPCWSTR /*className*/, LPCWSTR windowName) {
  if (!windowName) return 0;
  std::u16string name(windowName);
  for (HWND h : S().topLevel)
    if (Find(h)->text == name) return h;
  return S().remote ? S().remote->Find(name) : 0;
}

HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->parent : 0;
}

HWND GetOwner(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->owner : 0;
}

HWND GetActiveWindow() {
  HWND front = 0;
  bool frontTopmost = false;
  for (HWND h : S().topLevel) {
    Window* w = Find(h);
    if (!w->visible) continue;
    if (w->topmost || !frontTopmost) {
      front = h;
      frontTopmost = frontTopmost || w->topmost;
    }
  }
  return front;
}

HWND GetDlgItem(HWND dialog, int id) {
  Window* w = Find(dialog);
  if (!w) return 0;
  for (HWND c : w->children)
    if (Find(c)->id == id) return c;
  return 0;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->id : 0;
}

WindowKind GetWindowKind(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->kind : WindowKind::Generic;
}

DWORD GetWindowStyle(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->style : 0;
}

DWORD GetWindowExStyle(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->exStyle : 0;
}

DWORD GetWindowProcess(HWND hwnd) {
  if (Find(hwnd)) return 0;
  return S().remote ? S().remote->OwnerOf(hwnd) : 0;
}

BOOL SetWindowTextW(HWND hwnd, const std::u16string& text) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // The procedure sees WM_SETTEXT first, as on the device; the text itself is kept here.
  SendMessageW(hwnd, WM_SETTEXT, 0, 0);
  w = Find(hwnd);
  if (!w) return FALSE;
  if (w->text != text) {
    w->text = text;
    if (!w->parent) TopLevelChanged();
    NotifyChange(hwnd);
  }
  return TRUE;
}

std::u16string GetWindowTextW(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->text : std::u16string();
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  BOOL was = w->visible ? TRUE : FALSE;
  bool next = cmd != SW_HIDE;
  if (next != w->visible) {
    w->visible = next;
    if (next) w->style |= WS_VISIBLE; else w->style &= ~WS_VISIBLE;
    NotifyChange(hwnd);
  }
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->visible ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = w->enabled ? FALSE : TRUE;
  bool next = enable != FALSE;
  if (next != w->enabled) {
    w->enabled = next;
    if (next) w->style &= ~WS_DISABLED; else w->style |= WS_DISABLED;
    NotifyChange(hwnd);
  }
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->enabled ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL /*repaint*/) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT r{x, y, x + width, y + height};
  if (!(r == w->rect)) {
    w->rect = r;
    NotifyChange(hwnd);
  }
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (insertAfter == HWND_TOPMOST && !w->parent) {
    w->topmost = true;
    // Topmost windows sit above the others: move to the end of the z-order.
    std::erase(S().topLevel, hwnd);
    S().topLevel.push_back(hwnd);
  }
  int nx = (flags & SWP_NOMOVE) ? w->rect.left : x;
  int ny = (flags & SWP_NOMOVE) ? w->rect.top : y;
  int nw = (flags & SWP_NOSIZE) ? w->rect.Width() : cx;
  int nh = (flags & SWP_NOSIZE) ? w->rect.Height() : cy;
  MoveWindow(hwnd, nx, ny, nw, nh, TRUE);
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
  NotifyChange(hwnd);
  return TRUE;
}

BOOL CenterWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  int areaW = S().screenWidth, areaH = S().screenHeight, ox = 0, oy = 0;
  if (w->parent) {
    Window* p = Find(w->parent);
    areaW = p->rect.Width();
    areaH = p->rect.Height();
  }
  int width = w->rect.Width(), height = w->rect.Height();
  return MoveWindow(hwnd, ox + (areaW - width) / 2, oy + (areaH - height) / 2, width, height, TRUE);
}

RECT GetWindowRect(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->rect : RECT{};
}

BOOL IsTopmost(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->topmost ? TRUE : FALSE;
}

HFONT GetWindowFont(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->font : 0;
}

HICON GetWindowIcon(HWND hwnd, WPARAM which) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  return which == ICON_BIG ? w->iconBig : w->iconSmall;
}

std::vector<HWND> GetChildWindows(HWND parent) {
  Window* w = Find(parent);
  return w ? w->children : std::vector<HWND>{};
}

std::vector<HWND> GetTopLevelWindows() { return S().topLevel; }

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return S().screenWidth;
    case SM_CYSCREEN: return S().screenHeight;
    default: return 0;
  }
}

void SetScreenSize(int width, int height) {
  S().screenWidth = width;
  S().screenHeight = height;
}

void ClickControl(HWND control) {
  Window* w = Find(control);
  if (!w) return;
  if (w->kind == WindowKind::CheckBox && (w->style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
    w->check = w->check ? 0 : 1;
    NotifyChange(control);
  }
  HWND parent = w->parent;
  int id = w->id;
  if (parent && Find(parent))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), static_cast<LPARAM>(control));
}

void SetChangeListener(std::function<void(HWND)> listener) { S().changeListener = std::move(listener); }

void SetRemoteWindows(IRemoteWindows* remote) { S().remote = remote; }
IRemoteWindows* GetRemoteWindows() { return S().remote; }

void ResetWindowSystem() {
  // Forgotten, not destroyed: their procedures may refer to objects that are gone.
  S().topLevel.clear();
  S().windows.clear();
  S().remote = nullptr;
  S().idleHook = nullptr;
  S().changeListener = nullptr;
  S().waitSources.clear();
  S().quitPosted = false;
  S().currentSource = 0;
  S().screenWidth = 800;
  S().screenHeight = 480;
  ResetQueue();
  ResetResources();
}
