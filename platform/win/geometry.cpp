#include "platform/win/state.h"

using namespace win_internal;

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL /*repaint*/) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT r{x, y, x + width, y + height};
  if (!(r == w->m_rect)) {
    w->m_rect = r;
    NotifyChange(hwnd);
  }
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  bool restacked = false;
  if (insertAfter == HWND_TOPMOST && !w->m_parent) {
    std::vector<HWND> before = GetTopLevelWindows();
    w->m_topmost = true;
    BringToFront(hwnd);
    restacked = GetTopLevelWindows() != before;
  }
  int nx = (flags & SWP_NOMOVE) ? w->m_rect.left : x;
  int ny = (flags & SWP_NOMOVE) ? w->m_rect.top : y;
  int nw = (flags & SWP_NOSIZE) ? w->m_rect.Width() : cx;
  int nh = (flags & SWP_NOSIZE) ? w->m_rect.Height() : cy;
  MoveWindow(hwnd, nx, ny, nw, nh, TRUE);
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
  // Moving and showing tell their own changes; the stacking is this call's.
  if (restacked) NotifyChange(hwnd);
  return TRUE;
}

BOOL CenterWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  int areaW = S().m_screenWidth, areaH = S().m_screenHeight;
  // A child's rectangle is relative to its parent, so the parent's size is enough and its position
  // is left out.
  if (w->m_parent) {
    Window* p = Find(w->m_parent);
    areaW = p->m_rect.Width();
    areaH = p->m_rect.Height();
  }
  int width = w->m_rect.Width(), height = w->m_rect.Height();
  // A width of 300 in 800 starts at 250; a window wider than the area gets a negative left.
  return MoveWindow(hwnd, (areaW - width) / 2, (areaH - height) / 2, width, height, TRUE);
}

RECT GetWindowRect(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->m_rect : RECT{};
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return S().m_screenWidth;
    case SM_CYSCREEN: return S().m_screenHeight;
    default: return 0;
  }
}

// Windows already placed keep their rectangles; nothing is moved or notified.
void SetScreenSize(int width, int height) {
  S().m_screenWidth = width;
  S().m_screenHeight = height;
}

DialogBaseUnits GetDialogBaseUnits(const char16_t* /*face*/, int pointSize) {
  // A fixed-metric stand-in for the template font: cell height from the point size at 96 dpi.
  int baseY = (pointSize * 4 + 2) / 3 + 2;
  // 9 points give baseY 38 / 3 + 2 = 14 and baseX 90 / 13 = 6.
  int baseX = (baseY * 6 + 6) / 13;
  return {baseX, baseY};
}

RECT DialogUnitsToPixels(const DialogTemplate& tmpl, int x, int y, int cx, int cy) {
  DialogBaseUnits b = GetDialogBaseUnits(tmpl.fontFace, tmpl.pointSize);
  // Adding half the divisor rounds to nearest: 7 units at base 6 are 44 / 4 = 11.
  auto mx = [&](int v) { return (v * b.x + 2) / 4; };
  auto my = [&](int v) { return (v * b.y + 4) / 8; };
  // Position and size are rounded separately, so equal cx gives equal pixel widths at any x.
  return RECT{mx(x), my(y), mx(x) + mx(cx), my(y) + my(cy)};
}
