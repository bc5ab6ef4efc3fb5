// What the built-in controls do on their own.
#pragma once

#include "platform/base/wintypes.h"

// A control's own click, where a tap let go over it, Space, Enter and BM_CLICK all end (tests of
// the dialogs' logic call it directly): an auto check box toggles itself, then the parent gets
// WM_COMMAND(id, BN_CLICKED, control).
void ClickControl(HWND control);
