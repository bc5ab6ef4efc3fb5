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

// The dialog manager's keyboard handling, for a message taken from the queue: Tab and Shift+Tab
// move the focus, Enter presses the focused push button or else the default one, Escape sends
// IDCANCEL; other messages of the dialog's windows are translated and dispatched here. TRUE when
// the message belonged to the dialog. The first key in a dialog shows its focus cues.
BOOL IsDialogMessageW(HWND dialog, MSG* msg);
// The next (or previous) control after `control` that Tab reaches: a visible, enabled tab stop of
// nonzero size, in template order, wrapping round; the first or last when `control` is not one
// of the dialog's; 0 when there is none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);

// A message filter, as a message-filter hook is: a modal dialog's loop offers it every message
// before the dialog manager; TRUE means the filter handled it. One per process; {} removes it.
constexpr int MSGF_DIALOGBOX = 0;
void SetMessageFilterHook(std::function<BOOL(MSG*, int code)> hook);
BOOL CallMsgFilterW(MSG* msg, int code);
