// Windows of other processes: the second source of windows, and the way in for their messages.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

// Without one, only this process's windows exist.
class IRemoteWindows {
 public:
  virtual ~IRemoteWindows() = default;
  virtual HWND Find(const std::u16string& windowName) = 0;
  virtual bool IsRemote(HWND hwnd) = 0;
  virtual DWORD OwnerOf(HWND hwnd) = 0;
  // Waits at most timeoutMs (0: the bus's bound), handling messages sent to this process meanwhile.
  // True, with the receiver's result, only when the window handled the message.
  virtual bool Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result) = 0;
  virtual BOOL Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  // To the top-level windows of every other process; a send waits for all of them.
  virtual void Broadcast(UINT msg, WPARAM wParam, LPARAM lParam, bool send) = 0;
  // This process's top-level windows and their titles changed.
  virtual void LocalWindowsChanged() = 0;
};
void SetRemoteWindows(IRemoteWindows* remote);
IRemoteWindows* GetRemoteWindows();

// Entry points for the bus: a message from another process to one of ours.
LRESULT DeliverSentMessage(DWORD source, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void DeliverPostedMessage(DWORD source, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues WM_REMOTEWINDOWSCHANGED for every top-level window that has none waiting yet.
void PostRemoteWindowsChanged();
// The wait of a send that is blocked on another process: runs the blocked hook, then waits up to
// timeoutMs (-1: unbounded) for events on fd and the blocked wait sources, running the ready
// sources' callbacks. Returns fd's revents, 0 on a timeout or when only a source was ready.
short WaitWhileBlocked(int fd, short events, int timeoutMs);
