// A dialog's member controls listed once, by template number, for binding and lookup.
#pragma once

#include <span>

#include "platform/afx/afx.h"

template <class Dlg>
struct ControlMember {
  UINT id;
  CWnd& (*get)(Dlg&);
};

// The member bound to a control number; nullptr for a number the table lacks.
template <class Dlg>
CWnd* FindControl(std::span<const ControlMember<Dlg>> table, Dlg& dlg, UINT id) {
  for (const ControlMember<Dlg>& c : table)
    if (c.id == id) return &c.get(dlg);
  return nullptr;
}

// DDX_Control for every row, in table order.
template <class Dlg>
void BindControls(CDataExchange* pDX, std::span<const ControlMember<Dlg>> table, Dlg& dlg) {
  for (const ControlMember<Dlg>& c : table) DDX_Control(pDX, static_cast<int>(c.id), c.get(dlg));
}
