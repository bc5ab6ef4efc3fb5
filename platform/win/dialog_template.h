// A dialog as its resource describes it: the window and its controls, in dialog units.
#pragma once

#include <vector>

#include "platform/base/wintypes.h"

enum class ControlKind { PushButton, CheckBox, Static, Edit };

struct DialogItemTemplate {
  int id;
  ControlKind kind;
  DWORD style;  // WS_CHILD | WS_VISIBLE | the kind's own styles
  const char16_t* caption;
  int x, y, cx, cy;  // dialog units
};

struct DialogTemplate {
  int resourceId;
  DWORD style;
  DWORD exStyle;
  const char16_t* fontFace;
  int pointSize;
  int x, y, cx, cy;  // dialog units
  std::vector<DialogItemTemplate> items;
};
