// Modal dialogs made from registered templates.
#pragma once

#include <functional>

#include "platform/win/window.h"

// Creates the dialog (a top-level window, owned by owner when given) and its controls
// from a registered template, sends WM_INITDIALOG,
// runs a nested loop until EndDialog, destroys the window and returns EndDialog's result
// (-1 when the template is unknown).
int DialogBoxParamW(int templateId, HWND owner, WNDPROC proc, std::function<void(HWND)> onCreated = {});
BOOL EndDialog(HWND dialog, int result);
