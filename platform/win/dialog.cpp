#include "platform/win/state.h"

using namespace win_internal;

namespace {

WindowKind KindOf(ControlKind k) {
  switch (k) {
    case ControlKind::PushButton: return WindowKind::PushButton;
    case ControlKind::CheckBox: return WindowKind::CheckBox;
    case ControlKind::Static: return WindowKind::Static;
    case ControlKind::Edit: return WindowKind::Edit;
  }
  return WindowKind::Generic;
}

// The owner's top-level window and the other top-level windows it owns: no input reaches them
// while the dialog runs. Counted, so nested dialogs and the program's own EnableWindow stay apart.
std::vector<HWND> BlockOwner(HWND owner, HWND dialog) {
  std::vector<HWND> blocked;
  Window* top = TopLevelOf(owner);
  if (!top) return blocked;
  for (HWND h : S().m_topLevel) {
    if (h == dialog) continue;
    for (Window* w = Find(h); w; w = w->m_owner ? TopLevelOf(w->m_owner) : nullptr) {
      if (w != top) continue;
      ++Find(h)->m_modalBlocks;
      blocked.push_back(h);
      break;
    }
  }
  return blocked;
}

void Unblock(const std::vector<HWND>& blocked) {
  for (HWND h : blocked)
    if (Window* w = Find(h); w && w->m_modalBlocks > 0) --w->m_modalBlocks;
}

}  // namespace

int DialogBoxParamW(int templateId, HWND owner, WNDPROC proc, std::function<void(HWND)> onCreated) {
  const DialogTemplate* tmpl = FindDialogTemplate(templateId);
  if (!tmpl) return -1;
  RECT r = DialogUnitsToPixels(*tmpl, tmpl->x, tmpl->y, tmpl->cx, tmpl->cy);
  // A top-level window, created hidden: it shows only once initialisation has run.
  HWND dlg = CreateWindowExW(WindowKind::Dialog, tmpl->style & ~WS_VISIBLE, tmpl->exStyle, u"", r.left, r.top,
                             r.Width(), r.Height(), 0, 0, std::move(proc));
  if (!dlg) return -1;
  // Owned: it stays above its owner and in its owner's band (z_order.cpp).
  if (Find(owner)) Find(dlg)->m_owner = owner;
  const std::vector<HWND> blocked = BlockOwner(owner, dlg);
  // Focus cues stay hidden until the keyboard is used: a touched screen shows none.
  Find(dlg)->m_uiState = UISF_HIDEFOCUS;
  if (onCreated) onCreated(dlg);
  HFONT font = 0;
  if (tmpl->style & DS_SETFONT) {
    font = CreateTemplateFont(tmpl->fontFace, tmpl->pointSize);
    Find(dlg)->m_templateFont = font;
    SendMessageW(dlg, WM_SETFONT, font, FALSE);
  }
  for (const DialogItemTemplate& item : tmpl->items) {
    RECT cr = DialogUnitsToPixels(*tmpl, item.x, item.y, item.cx, item.cy);
    HWND c = CreateWindowExW(KindOf(item.kind), item.style, 0, item.caption ? item.caption : u"", cr.left, cr.top,
                             cr.Width(), cr.Height(), dlg, item.id, nullptr);
    if (font) SendMessageW(c, WM_SETFONT, font, FALSE);
  }
  // TRUE: the dialog leaves the focus to us, on its first tab stop as it is laid out now.
  if (SendMessageW(dlg, WM_INITDIALOG, 0, 0) && Find(dlg)) SetFocus(GetNextDlgTabItem(dlg, 0, FALSE));
  Window* w = Find(dlg);
  if (w && (tmpl->style & WS_VISIBLE) && !w->m_dialogEnded) ShowWindow(dlg, SW_SHOW);
  int result = IDCANCEL;
  while (Find(dlg) && !Find(dlg)->m_dialogEnded) {
    MSG m;
    if (!GetMessageW(&m)) break;  // a quit ends every modal loop; the flag stays for the outer ones
    if (CallMsgFilterW(&m, MSGF_DIALOGBOX) || IsDialogMessageW(dlg, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // Input goes back to the owner before the dialog goes, as it ends.
  Unblock(blocked);
  if (Window* done = Find(dlg)) {
    if (done->m_dialogEnded) result = done->m_dialogResult;
    DestroyWindow(dlg);
  }
  return result;
}

BOOL EndDialog(HWND dialog, int result) {
  Window* w = Find(dialog);
  if (!w || w->m_kind != WindowKind::Dialog) return FALSE;
  w->m_dialogEnded = true;
  w->m_dialogResult = result;
  ShowWindow(dialog, SW_HIDE);
  // The loop may be waiting when this runs outside a dispatched message (a wait source,
  // a message sent from another process): give it something to return with.
  PostMessageW(dialog, WM_NULL, 0, 0);
  return TRUE;
}
