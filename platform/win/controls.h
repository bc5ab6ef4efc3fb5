// What the built-in controls do on their own.
#pragma once

#include "platform/base/wintypes.h"

// The user's click, as the screen and the tests both make it: an auto check box
// toggles itself, then the parent gets WM_COMMAND(id, BN_CLICKED, control).
void ClickControl(HWND control);
