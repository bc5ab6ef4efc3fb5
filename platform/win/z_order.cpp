#include <algorithm>

#include "platform/win/state.h"

using namespace win_internal;

namespace {

bool IsLocalTopLevel(HWND hwnd) {
  const std::vector<HWND>& top = S().m_topLevel;
  return std::find(top.begin(), top.end(), hwnd) != top.end();
}

// Made topmost itself, or owned (directly or not) by a window that was.
bool InTopmostBand(HWND hwnd) {
  for (Window* w = Find(hwnd); w; w = IsLocalTopLevel(w->m_owner) ? Find(w->m_owner) : nullptr)
    if (w->m_topmost) return true;
  return false;
}

}  // namespace

namespace win_internal {

// An owned window is created after its owner and comes along when the owner is raised,
// so in m_topLevel every owned window stands after its owner.
void BringToFront(HWND hwnd) {
  if (!IsLocalTopLevel(hwnd)) return;
  std::erase(S().m_topLevel, hwnd);
  S().m_topLevel.push_back(hwnd);
  std::vector<HWND> owned;
  for (HWND h : S().m_topLevel)
    if (Find(h)->m_owner == hwnd) owned.push_back(h);
  for (HWND h : owned) BringToFront(h);
}

}  // namespace win_internal

std::vector<HWND> GetTopLevelWindows() {
  std::vector<HWND> order = S().m_topLevel;
  // An owned window's band is at least its owner's, so it stays above its owner.
  std::stable_partition(order.begin(), order.end(), [](HWND h) { return !InTopmostBand(h); });
  return order;
}

HWND GetActiveWindow() {
  std::vector<HWND> order = GetTopLevelWindows();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (Find(*it)->m_visible) return *it;
  return 0;
}

BOOL IsTopmost(HWND hwnd) { return InTopmostBand(hwnd) ? TRUE : FALSE; }

HWND GetOwner(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->m_owner : 0;
}
