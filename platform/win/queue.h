// Sending, posting and the loop that waits for messages.
#pragma once

#include <functional>

#include "platform/win/messages.h"

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Flags of SendMessageTimeoutW; this platform honours only the bound.
inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
// SendMessageW that tells a handled message from one that was not: nonzero, with the window's
// result in *result, when it was handled; 0 when the window does not exist, its process has left,
// or it did not answer within timeoutMs (0: the bus's bound).
LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            LRESULT* result);
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Blocks until a message is queued (or a wait source dispatches one). FALSE on WM_QUIT.
BOOL GetMessageW(MSG* msg);
// Non-blocking: TRUE and the message when one is queued.
BOOL PeekMessageW(MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
// The process that sent or posted the message now being handled; 0 for this process.
DWORD GetMessageSource();

// Descriptors the loop blocks on together with the queue; the callback runs when one is readable.
void AddWaitSource(int fd, std::function<void()> onReadable);
void RemoveWaitSource(int fd);
// SIGINT, SIGTERM and SIGHUP become a quit of every loop, and SIGPIPE is ignored; the descriptor,
// or -1 when none could be made.
int WatchStopSignals();
void UnwatchStopSignals(int fd);
// Runs whenever the loop is about to block with an empty queue (the screen paints here).
void SetIdleHook(std::function<void()> hook);
// While a send to another process waits for its answer, the loop's own wait sources are not
// watched (their callbacks could dispatch input inside the send). The blocked hook runs before
// each wait instead, and the blocked wait sources are watched beside the bus: the screen paints
// and handles expose events there, and leaves input for the loop.
void SetBlockedHook(std::function<void()> hook);
void AddBlockedWaitSource(int fd, std::function<void()> onReadable);
void RemoveBlockedWaitSource(int fd);
