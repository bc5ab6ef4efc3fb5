#include <poll.h>

#include <cerrno>
#include <utility>

#include "platform/win/state.h"

using namespace win_internal;

namespace win_internal {

void ResetQueue() {
  S().queue.clear();
}

}  // namespace win_internal

namespace {

// Calls a local window's procedure with the given message source in effect.
LRESULT CallLocal(Window& w, DWORD source, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD saved = std::exchange(S().currentSource, source);
  HWND hwnd = w.hwnd;
  // Copy: the procedure may replace itself or destroy its window while it runs.
  WNDPROC proc = w.proc;
  LRESULT r = proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
  S().currentSource = saved;
  return r;
}

void Enqueue(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD source) {
  S().queue.push_back(MSG{hwnd, msg, wParam, lParam, source});
}

// Runs the callbacks of ready wait sources; timeoutMs -1 blocks until one is ready.
void WaitOnSources(int timeoutMs) {
  std::vector<pollfd> fds;
  for (const auto& [fd, cb] : S().waitSources) fds.push_back(pollfd{fd, POLLIN, 0});
  int n = poll(fds.data(), fds.size(), timeoutMs);
  if (n <= 0) return;  // EINTR or timeout: the caller looks at the queue again
  for (const pollfd& p : fds) {
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    auto it = S().waitSources.find(p.fd);
    if (it == S().waitSources.end()) continue;  // removed by an earlier callback
    std::function<void()> cb = it->second;
    cb();
  }
}

bool PopQueued(MSG* msg) {
  if (S().queue.empty()) return false;
  *msg = S().queue.front();
  S().queue.pop_front();
  return true;
}

}  // namespace

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> targets = S().topLevel;
    for (HWND h : targets)
      if (Window* w = Find(h)) CallLocal(*w, 0, msg, wParam, lParam);
    if (S().remote) S().remote->Broadcast(msg, wParam, lParam, true);
    return 0;
  }
  if (Window* w = Find(hwnd)) return CallLocal(*w, 0, msg, wParam, lParam);
  if (hwnd && S().remote && S().remote->IsRemote(hwnd)) return S().remote->Send(hwnd, msg, wParam, lParam);
  return 0;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : S().topLevel) Enqueue(h, msg, wParam, lParam, 0);
    if (S().remote) S().remote->Broadcast(msg, wParam, lParam, false);
    return TRUE;
  }
  if (Find(hwnd)) {
    Enqueue(hwnd, msg, wParam, lParam, 0);
    return TRUE;
  }
  if (hwnd && S().remote && S().remote->IsRemote(hwnd)) return S().remote->Post(hwnd, msg, wParam, lParam);
  return FALSE;
}

void PostQuitMessage(int exitCode) {
  S().quitPosted = true;
  S().quitCode = exitCode;
}

BOOL GetMessageW(MSG* msg) {
  for (;;) {
    if (PopQueued(msg)) return TRUE;
    if (S().quitPosted) {
      *msg = MSG{0, WM_QUIT, static_cast<WPARAM>(S().quitCode), 0, 0};
      return FALSE;
    }
    if (S().idleHook) {
      std::function<void()> hook = S().idleHook;
      hook();
      if (!S().queue.empty() || S().quitPosted) continue;
    }
    if (S().waitSources.empty()) {
      // Nothing can ever arrive: report the end rather than block for good.
      *msg = MSG{0, WM_QUIT, 0, 0, 0};
      return FALSE;
    }
    WaitOnSources(-1);
  }
}

BOOL PeekMessageW(MSG* msg) {
  if (PopQueued(msg)) return TRUE;
  if (!S().waitSources.empty()) WaitOnSources(0);
  return PopQueued(msg) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  Window* w = Find(msg->hwnd);
  if (!w) return 0;
  return CallLocal(*w, msg->source, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessageSource() { return S().currentSource; }

LRESULT DeliverSentMessage(DWORD source, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> targets = S().topLevel;
    for (HWND h : targets)
      if (Window* w = Find(h)) CallLocal(*w, source, msg, wParam, lParam);
    return 0;
  }
  Window* w = Find(hwnd);
  return w ? CallLocal(*w, source, msg, wParam, lParam) : 0;
}

void DeliverPostedMessage(DWORD source, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : S().topLevel) Enqueue(h, msg, wParam, lParam, source);
    return;
  }
  if (Find(hwnd)) Enqueue(hwnd, msg, wParam, lParam, source);
}

void AddWaitSource(int fd, std::function<void()> onReadable) { S().waitSources[fd] = std::move(onReadable); }
void RemoveWaitSource(int fd) { S().waitSources.erase(fd); }
void SetIdleHook(std::function<void()> hook) { S().idleHook = std::move(hook); }
