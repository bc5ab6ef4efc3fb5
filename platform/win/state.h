// Internal window-system state shared by the implementation files.
#pragma once

#include <bitset>
#include <deque>
#include <map>
#include <memory>

#include "platform/win/win.h"

// A font for a dialog template's face and point size, as the dialog manager creates it.
HFONT CreateTemplateFont(const char16_t* face, int pointSize);

namespace win_internal {

// Abort in sanitizer builds, else report.
PaintChangePolicy DefaultPaintChangePolicy();

struct Window {
  HWND m_hwnd = 0;
  WindowKind m_kind = WindowKind::Generic;
  DWORD m_style = 0;
  DWORD m_exStyle = 0;
  std::u16string m_text;
  RECT m_rect;
  bool m_visible = false;
  bool m_enabled = true;
  int m_check = 0;
  bool m_pushed = false;  // push buttons and check boxes: drawn pushed in while pressed
  // Modal dialogs in front of it now; it takes no input while any is. Kept apart from
  // m_enabled, which is the program's own.
  int m_modalBlocks = 0;
  HFONT m_font = 0;
  HICON m_iconBig = 0, m_iconSmall = 0;
  int m_id = 0;
  HWND m_parent = 0;
  HWND m_owner = 0;  // top-level windows: the window they belong to
  bool m_topmost = false;  // made topmost itself; an owned window also follows its owner
  bool m_destroying = false;
  WNDPROC m_proc;
  std::vector<HWND> m_children;
  // Modal dialogs
  bool m_dialogEnded = false;
  int m_dialogResult = 0;
  HFONT m_templateFont = 0;  // created for the template, deleted with the dialog
  // Top-level windows: the control that has the focus, focus cues (UISF_*), DM_SETDEFID's number.
  HWND m_focus = 0;
  WORD m_uiState = 0;
  int m_defId = 0;
};

struct State {
  std::map<HWND, std::unique_ptr<Window>> m_windows;
  // Top-level windows in the order they were created or raised; GetTopLevelWindows stacks them.
  std::vector<HWND> m_topLevel;
  HWND m_nextHandle = 0x00010000u;
  std::deque<MSG> m_queue;
  DWORD m_currentSource = 0;
  IRemoteWindows* m_remote = nullptr;
  std::function<void()> m_idleHook;
  std::function<void(HWND)> m_changeListener;
  std::map<int, std::function<void()>> m_waitSources;
  std::function<void()> m_blockedHook;
  std::map<int, std::function<void()>> m_blockedSources;
  bool m_quitPosted = false;
  int m_quitCode = 0;
  int m_screenWidth = 800, m_screenHeight = 480;
  // Keys down: as the driver reported them, and as of the key message last taken from the queue.
  std::bitset<256> m_asyncKeys, m_keys;
  std::function<BOOL(MSG*, int)> m_msgFilter;
  HWND m_capture = 0;
  // The message whose handling is running now, for the report of a change during a paint.
  HWND m_handlingHwnd = 0;
  UINT m_handlingMsg = 0;
  int m_paintDepth = 0;
  PaintChangePolicy m_paintPolicy = DefaultPaintChangePolicy();
};

State& S();
Window* Find(HWND hwnd);
// A change of what a window shows; nothing when it cannot be seen (it or a parent is hidden).
void NotifyChange(HWND hwnd);
// ShowWindow's own: a window shown or hidden changes the screen when its parents are shown.
void NotifyShowChange(HWND hwnd);
// Itself and every parent visible.
bool Shown(HWND hwnd);
// Its top-level window is enabled and no modal dialog is in front of it.
bool TakesInput(HWND hwnd);
// A pointer message as the loop takes it (mouse.cpp): given its window and the point in that
// window's coordinates. False: nobody to take it.
bool PointerTaken(MSG* msg);
void ForgetCapture(HWND hwnd);
// Tells the bus that this process's top-level windows or their titles changed.
void TopLevelChanged();
// The built-in controls' and the plain window's own handling (controls.cpp).
LRESULT BuiltInProc(Window& w, UINT msg, WPARAM wParam, LPARAM lParam);
// Puts a top-level window in front of the others of its band (z_order.cpp).
void BringToFront(HWND hwnd);
void ResetQueue();
// A message as the loop takes it (input.cpp): key messages update the key state, and those of the
// keyboard (queued for window 0) go to the focus at that moment. False: nobody to take it.
bool MessageTaken(MSG* msg);
// The top-level window a window belongs to; itself when it has no parent.
Window* TopLevelOf(HWND hwnd);
void ResetResources();

}  // namespace win_internal
