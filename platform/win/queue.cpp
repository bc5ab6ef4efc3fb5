/*
 * Carries messages to window procedures, at once or through the queue. A send runs the procedure
 * before it returns, by CallLocal here or by m_remote for another process, while a post only
 * appends to m_queue. The loop takes messages out with GetMessageW or PeekMessageW and hands them
 * to DispatchMessageW, which ends in CallLocal too. When the queue is empty, GetMessageW runs the
 * idle hook and then blocks in poll until a wait source's callback has had a chance to queue
 * something.
 */
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/win/state.h"

using namespace win_internal;

namespace win_internal {

void ResetQueue() {
  S().m_queue.clear();
}

}  // namespace win_internal

namespace {

// Calls a local window's procedure with the given message source in effect.
LRESULT CallLocal(Window& w, DWORD source, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Saved on the stack because calls nest: a procedure handling a message from source 7 that sends
  // to a local window runs the inner call with source 0, and has 7 back afterwards.
  DWORD saved = std::exchange(S().m_currentSource, source);
  HWND hwnd = w.m_hwnd;
  HWND savedHwnd = std::exchange(S().m_handlingHwnd, hwnd);
  UINT savedMsg = std::exchange(S().m_handlingMsg, msg);
  // Copy: the procedure may replace itself or destroy its window while it runs.
  WNDPROC proc = w.m_proc;
  LRESULT r = proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
  // From here on w may point to a destroyed window, so only locals are used.
  S().m_currentSource = saved;
  S().m_handlingHwnd = savedHwnd;
  S().m_handlingMsg = savedMsg;
  return r;
}

void Enqueue(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD source) {
  S().m_queue.push_back(MSG{hwnd, msg, wParam, lParam, source});
}

using Sources = std::map<int, std::function<void()>>;

// Waits for one of the sources (and fd, when it is not -1) and runs the callbacks of the ready
// sources; timeoutMs -1 blocks until one is ready. Returns fd's revents.
short PollSources(Sources& sources, int fd, short events, int timeoutMs) {
  std::vector<pollfd> fds;
  if (fd >= 0) fds.push_back(pollfd{fd, events, 0});
  for (const auto& [sourceFd, cb] : sources) fds.push_back(pollfd{sourceFd, POLLIN, 0});
  int n = poll(fds.data(), fds.size(), timeoutMs);
  if (n <= 0) return 0;  // EINTR or timeout: the caller looks at the queue again
  size_t first = fd >= 0 ? 1 : 0;
  for (size_t i = first; i < fds.size(); ++i) {
    // poll reports POLLHUP and POLLERR unasked; the callback runs for them too, or the next poll
    // would return at once for the same descriptor.
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    auto it = sources.find(fds[i].fd);
    if (it == sources.end()) continue;  // removed by an earlier callback
    // Copied because the callback may remove its own source, which would destroy the function
    // while it runs.
    std::function<void()> cb = it->second;
    cb();
  }
  return first ? fds[0].revents : 0;
}

void WaitOnSources(int timeoutMs) { PollSources(S().m_waitSources, -1, 0, timeoutMs); }

bool PopQueued(MSG* msg) {
  while (!S().m_queue.empty()) {
    *msg = S().m_queue.front();
    S().m_queue.pop_front();
    // A message nobody takes is discarded and the next one tried, so *msg can hold a discarded
    // message when the result is false.
    if (MessageTaken(msg)) return true;
  }
  return false;
}

}  // namespace

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    // A copy, as a procedure may create or destroy top-level windows; Find then skips those
    // already gone.
    std::vector<HWND> targets = S().m_topLevel;
    for (HWND h : targets)
      if (Window* w = Find(h)) CallLocal(*w, 0, msg, wParam, lParam);
    if (S().m_remote) S().m_remote->Broadcast(msg, wParam, lParam, true);
    return 0;
  }
  LRESULT result = 0;
  SendMessageTimeoutW(hwnd, msg, wParam, lParam, SMTO_NORMAL, 0, &result);
  return result;
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            LRESULT* result) {
  (void)flags;
  LRESULT dummy = 0;
  LRESULT& out = result ? *result : dummy;
  // Cleared first, so a send that fails leaves 0 in *result.
  out = 0;
  if (hwnd == HWND_BROADCAST) return 0;  // a broadcast has no one result
  if (Window* w = Find(hwnd)) {
    // A direct call: timeoutMs bounds only sends to another process.
    out = CallLocal(*w, 0, msg, wParam, lParam);
    return TRUE;
  }
  if (hwnd && S().m_remote && S().m_remote->IsRemote(hwnd))
    return S().m_remote->Send(hwnd, msg, wParam, lParam, timeoutMs, &out) ? TRUE : FALSE;
  return 0;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    // No copy of the list is needed here, since Enqueue runs no window code.
    for (HWND h : S().m_topLevel) Enqueue(h, msg, wParam, lParam, 0);
    if (S().m_remote) S().m_remote->Broadcast(msg, wParam, lParam, false);
    return TRUE;
  }
  if (Find(hwnd)) {
    Enqueue(hwnd, msg, wParam, lParam, 0);
    return TRUE;
  }
  if (hwnd && S().m_remote && S().m_remote->IsRemote(hwnd)) return S().m_remote->Post(hwnd, msg, wParam, lParam);
  return FALSE;
}

void PostQuitMessage(int exitCode) {
  // A flag rather than a queued message, so what is already queued comes out first. GetMessageW
  // leaves it set, which ends nested loops one after the other.
  S().m_quitPosted = true;
  S().m_quitCode = exitCode;
}

BOOL GetMessageW(MSG* msg) {
  for (;;) {
    if (PopQueued(msg)) return TRUE;
    if (S().m_quitPosted) {
      *msg = MSG{0, WM_QUIT, static_cast<WPARAM>(S().m_quitCode), 0, 0};
      return FALSE;
    }
    if (S().m_idleHook) {
      // A copy, so the hook may replace itself through SetIdleHook while it runs.
      std::function<void()> hook = S().m_idleHook;
      hook();
      // The hook may have posted something; blocking now would leave it waiting for an unrelated
      // event.
      if (!S().m_queue.empty() || S().m_quitPosted) continue;
    }
    if (S().m_waitSources.empty()) {
      // Nothing can ever arrive: report the end rather than block for good.
      *msg = MSG{0, WM_QUIT, 0, 0, 0};
      return FALSE;
    }
    WaitOnSources(-1);
  }
}

BOOL PeekMessageW(MSG* msg) {
  if (PopQueued(msg)) return TRUE;
  // A timeout of 0 only collects what is ready; the callbacks may queue messages for the second
  // look.
  if (!S().m_waitSources.empty()) WaitOnSources(0);
  return PopQueued(msg) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  Window* w = Find(msg->hwnd);
  if (!w) return 0;
  return CallLocal(*w, msg->source, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessageSource() { return S().m_currentSource; }

LRESULT DeliverSentMessage(DWORD source, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> targets = S().m_topLevel;
    for (HWND h : targets)
      if (Window* w = Find(h)) CallLocal(*w, source, msg, wParam, lParam);
    return 0;
  }
  Window* w = Find(hwnd);
  return w ? CallLocal(*w, source, msg, wParam, lParam) : 0;
}

void DeliverPostedMessage(DWORD source, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : S().m_topLevel) Enqueue(h, msg, wParam, lParam, source);
    return;
  }
  // A message for a window that no longer exists is dropped, and the sender is not told.
  if (Find(hwnd)) Enqueue(hwnd, msg, wParam, lParam, source);
}

void PostRemoteWindowsChanged() {
  // One waiting notice says all a window needs: look again.
  for (HWND h : S().m_topLevel) {
    // With windows A and B and a notice for A still queued, only B gets a new one.
    bool waiting = std::any_of(S().m_queue.begin(), S().m_queue.end(),
                               [h](const MSG& m) { return m.hwnd == h && m.message == WM_REMOTEWINDOWSCHANGED; });
    if (!waiting) Enqueue(h, WM_REMOTEWINDOWSCHANGED, 0, 0, 0);
  }
}

short WaitWhileBlocked(int fd, short events, int timeoutMs) {
  if (S().m_blockedHook) {
    std::function<void()> hook = S().m_blockedHook;
    hook();
  }
  return PollSources(S().m_blockedSources, fd, events, timeoutMs);
}

// One callback per descriptor: adding the same fd again replaces the earlier one.
void AddWaitSource(int fd, std::function<void()> onReadable) { S().m_waitSources[fd] = std::move(onReadable); }
// The descriptor stays open; closing it is up to the caller, as UnwatchStopSignals does.
void RemoveWaitSource(int fd) { S().m_waitSources.erase(fd); }
void SetIdleHook(std::function<void()> hook) { S().m_idleHook = std::move(hook); }
void SetBlockedHook(std::function<void()> hook) { S().m_blockedHook = std::move(hook); }
void AddBlockedWaitSource(int fd, std::function<void()> onReadable) {
  S().m_blockedSources[fd] = std::move(onReadable);
}
void RemoveBlockedWaitSource(int fd) { S().m_blockedSources.erase(fd); }
