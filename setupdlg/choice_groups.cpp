// Exclusive-choice rules of the check boxes. The platform has already toggled
// the clicked box; a rule restores its group so that exactly the clicked box
// is ticked. Set-check never notifies, so rules never cascade.
#include <array>
#include <span>

#include "setupdlg/fun_setup_dlg.h"

namespace {

enum class Order { TickFirst, UntickFirst };
// A click in one car model's time pair switches the other model's setting off.
enum class Interlock { None, OffMa3, OffMa6 };

struct PairRule {
  UINT first, second;
  Order order;
  Interlock interlock;
};

struct Step {
  UINT id;
  int state;
};

struct GroupRule {
  UINT clicked;
  std::array<Step, 5> steps;  // unused slots have id 0
};

constexpr int T = BST_CHECKED;
constexpr int U = BST_UNCHECKED;

struct RuleTable {
  std::span<const PairRule> pairs;
  std::span<const GroupRule> groups;
};

constexpr PairRule kFirstPairs[] = {
    {1017, 1018, Order::TickFirst, Interlock::None}, {1023, 1024, Order::TickFirst, Interlock::None},
    {1025, 1026, Order::TickFirst, Interlock::None}, {1077, 1078, Order::TickFirst, Interlock::None},
    {1079, 1080, Order::TickFirst, Interlock::None}, {1081, 1082, Order::TickFirst, Interlock::None},
    {1083, 1084, Order::TickFirst, Interlock::None}, {1085, 1086, Order::TickFirst, Interlock::None},
    {1087, 1088, Order::TickFirst, Interlock::None}, {1089, 1090, Order::TickFirst, Interlock::OffMa3},
};

constexpr PairRule kSecondPairs[] = {
    {1093, 1094, Order::TickFirst, Interlock::None},   {1095, 1096, Order::TickFirst, Interlock::None},
    {1097, 1098, Order::TickFirst, Interlock::None},   {1099, 1100, Order::TickFirst, Interlock::None},
    {1101, 1102, Order::TickFirst, Interlock::OffMa6}, {1103, 1104, Order::TickFirst, Interlock::None},
    {1112, 1113, Order::UntickFirst, Interlock::None}, {1114, 1115, Order::UntickFirst, Interlock::None},
    {1116, 1117, Order::UntickFirst, Interlock::None}, {1118, 1119, Order::UntickFirst, Interlock::None},
    {1120, 1121, Order::UntickFirst, Interlock::None},
};

constexpr GroupRule kFirstGroups[] = {
    // Panel-key encoders
    {1000, {{{1000, T}, {1001, U}, {1002, U}, {1003, U}}}},
    {1001, {{{1001, T}, {1000, U}, {1002, U}, {1003, U}}}},
    {1002, {{{1002, T}, {1000, U}, {1001, U}, {1003, U}}}},
    {1003, {{{1003, T}, {1000, U}, {1001, U}, {1002, U}}}},
    // Radio tuner type
    {1008, {{{1008, T}, {1009, U}, {1010, U}, {1107, U}}}},
    {1009, {{{1009, T}, {1008, U}, {1010, U}, {1107, U}}}},
    {1010, {{{1010, T}, {1009, U}, {1008, U}, {1107, U}}}},
    {1107, {{{1107, T}, {1009, U}, {1008, U}, {1010, U}}}},
    // TV source
    {1027, {{{1030, U}, {1028, U}, {1029, U}, {1076, U}, {1027, T}}}},
    {1028, {{{1027, U}, {1030, U}, {1029, U}, {1076, U}, {1028, T}}}},
    {1029, {{{1030, U}, {1028, U}, {1027, U}, {1076, U}, {1029, T}}}},
    {1076, {{{1030, U}, {1028, U}, {1029, U}, {1027, U}, {1076, T}}}},
    {1030, {{{1027, U}, {1028, U}, {1029, U}, {1076, U}, {1030, T}}}},
    // Language
    {1072, {{{1072, T}, {1073, U}, {1074, U}}}},
    {1073, {{{1073, T}, {1072, U}, {1074, U}}}},
    {1074, {{{1074, T}, {1073, U}, {1072, U}}}},
};

constexpr GroupRule kSecondGroups[] = {
    // Navigation voice
    {1108, {{{1108, T}, {1109, U}, {1110, U}}}},
    {1109, {{{1109, T}, {1108, U}, {1110, U}}}},
    {1110, {{{1110, T}, {1109, U}, {1108, U}}}},
};

constexpr RuleTable kSecondTable{kSecondPairs, kSecondGroups};
constexpr RuleTable kFirstTable{kFirstPairs, kFirstGroups};

constexpr UINT kMultiAngleBox = 1105;

}  // namespace

LRESULT CFunSetupDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    // The whole wParam must match, so only a click notification (code 0) runs a rule.
    auto runTable = [&](const RuleTable& table) {
      for (const PairRule& p : table.pairs) {
        if (wParam != p.first && wParam != p.second) continue;
        if (p.interlock == Interlock::OffMa3 && IsTicked(1101)) {
          SetCheck(1101, U);
          SetCheck(1102, T);
        } else if (p.interlock == Interlock::OffMa6 && IsTicked(1089)) {
          SetCheck(1090, T);
          SetCheck(1089, U);
        }
        UINT partner = wParam == p.first ? p.second : p.first;
        if (p.order == Order::TickFirst) {
          SetCheck(wParam, T);
          SetCheck(partner, U);
        } else {
          SetCheck(partner, U);
          SetCheck(wParam, T);
        }
        return;
      }
      for (const GroupRule& g : table.groups) {
        if (wParam != g.clicked) continue;
        for (const Step& s : g.steps)
          if (s.id) SetCheck(s.id, s.state);
        return;
      }
    };
    runTable(kSecondTable);
    runTable(kFirstTable);
    if (wParam == kMultiAngleBox) {
      m_bMultiAngle = m_bMultiAngle ? 0 : 1;
      SetCheck(kMultiAngleBox, m_bMultiAngle);
    }
  }
  return CDialog::DefWindowProc(message, wParam, lParam);
}
