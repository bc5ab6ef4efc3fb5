// Internal window-system state shared by the implementation files.
#pragma once

#include <deque>
#include <map>
#include <memory>

#include "platform/win/win.h"

// A font for a dialog template's face and point size, as the dialog manager creates it.
HFONT CreateTemplateFont(const char16_t* face, int pointSize);

namespace win_internal {

struct Window {
  HWND hwnd = 0;
  WindowKind kind = WindowKind::Generic;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string text;
  RECT rect;
  bool visible = false;
  bool enabled = true;
  int check = 0;
  HFONT font = 0;
  HICON iconBig = 0, iconSmall = 0;
  int id = 0;
  HWND parent = 0;
  HWND owner = 0;  // top-level windows: the window they belong to
  bool topmost = false;
  bool destroying = false;
  WNDPROC proc;
  std::vector<HWND> children;
  // Modal dialogs
  bool dialogEnded = false;
  int dialogResult = 0;
  HFONT templateFont = 0;  // created for the template, deleted with the dialog
};

struct State {
  std::map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> topLevel;  // bottom first
  HWND nextHandle = 0x00010000u;
  std::deque<MSG> queue;
  DWORD currentSource = 0;
  IRemoteWindows* remote = nullptr;
  std::function<void()> idleHook;
  std::function<void(HWND)> changeListener;
  std::map<int, std::function<void()>> waitSources;
  bool quitPosted = false;
  int quitCode = 0;
  int screenWidth = 800, screenHeight = 480;
};

State& S();
Window* Find(HWND hwnd);
void NotifyChange(HWND hwnd);
void ResetQueue();
void ResetResources();

}  // namespace win_internal
