#include <algorithm>
#include <map>
#include <set>

#include "tests/support/dialog_harness.h"

namespace {

struct SetCheck {
  UINT id;
  WPARAM state;
  bool operator==(const SetCheck&) const = default;
};

enum class Order { TickFirst, UntickFirst, Steps };

struct Group {
  std::vector<UINT> members;
  Order order;
  // For Steps: the exact set-check sequence for a click on each member.
  std::map<UINT, std::vector<SetCheck>> steps = {};
};

// The exclusive groups of the dialog, written out independently of the rule tables.
std::vector<Group> Groups() {
  std::vector<Group> g;
  const std::pair<UINT, UINT> tickFirst[] = {{1017, 1018}, {1023, 1024}, {1025, 1026}, {1077, 1078}, {1079, 1080},
                                             {1081, 1082}, {1083, 1084}, {1085, 1086}, {1087, 1088}, {1089, 1090},
                                             {1093, 1094}, {1095, 1096}, {1097, 1098}, {1099, 1100}, {1101, 1102},
                                             {1103, 1104}};
  for (auto [a, b] : tickFirst) g.push_back({{a, b}, Order::TickFirst});
  const std::pair<UINT, UINT> untickFirst[] = {{1112, 1113}, {1114, 1115}, {1116, 1117}, {1118, 1119}, {1120, 1121}};
  for (auto [a, b] : untickFirst) g.push_back({{a, b}, Order::UntickFirst});
  g.push_back({{1000, 1001, 1002, 1003}, Order::TickFirst});
  g.push_back({{1008, 1009, 1010, 1107}, Order::TickFirst});
  g.push_back({{1072, 1073, 1074}, Order::TickFirst});
  g.push_back({{1108, 1109, 1110}, Order::TickFirst});
  g.push_back({{1027, 1028, 1029, 1076, 1030},
               Order::Steps,
               {
                   {1027, {{1030, 0}, {1028, 0}, {1029, 0}, {1076, 0}, {1027, 1}}},
                   {1028, {{1027, 0}, {1030, 0}, {1029, 0}, {1076, 0}, {1028, 1}}},
                   {1029, {{1030, 0}, {1028, 0}, {1027, 0}, {1076, 0}, {1029, 1}}},
                   {1076, {{1030, 0}, {1028, 0}, {1029, 0}, {1027, 0}, {1076, 1}}},
                   {1030, {{1027, 0}, {1028, 0}, {1029, 0}, {1076, 0}, {1030, 1}}},
               }});
  return g;
}

std::vector<UINT> AllCheckBoxes() {
  std::vector<UINT> ids;
  for (const DialogItemTemplate& item : res::SetupDialogTemplate().items)
    if (item.kind == ControlKind::CheckBox) ids.push_back(static_cast<UINT>(item.id));
  return ids;
}

class ChoiceGroups : public DialogTest {
 protected:
  // Records every set-check the rules make on any check box.
  void Record(TestDlg& d) {
    for (UINT id : AllCheckBoxes()) {
      ::SetWindowProc(d.Hwnd(id), [this, id](HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == BM_SETCHECK) calls_.push_back({id, w});
        return ::DefWindowProcW(h, m, w, l);
      });
    }
  }
  void ClearAll(TestDlg& d) {
    for (UINT id : AllCheckBoxes()) d.Tick(id, false);
    d.m_bMultiAngle = 0;
    calls_.clear();
  }
  std::set<UINT> TickedBoxes(TestDlg& d) {
    std::set<UINT> s;
    for (UINT id : AllCheckBoxes())
      if (d.Ticked(id)) s.insert(id);
    return s;
  }
  std::vector<SetCheck> calls_;
};

TEST_F(ChoiceGroups, EveryBoxBelongsToOneGroupOrIsSpecial) {
  std::multiset<UINT> covered{1105, 1106};
  for (const Group& g : Groups()) covered.insert(g.members.begin(), g.members.end());
  std::vector<UINT> boxes = AllCheckBoxes();
  EXPECT_EQ(boxes.size(), 63u);
  for (UINT id : boxes) EXPECT_EQ(covered.count(id), 1u) << id;
  EXPECT_EQ(covered.size(), boxes.size());
}

TEST_F(ChoiceGroups, ClickLeavesExactlyTheClickedMemberTicked) {
  TestDlg dlg;
  Run(dlg, [this](TestDlg& d) {
    Record(d);
    enum Start { None, ClickedOnly, AllOfGroup };
    for (const Group& g : Groups()) {
      for (UINT clicked : g.members) {
        for (Start start : {None, ClickedOnly, AllOfGroup}) {
          for (bool simulated : {false, true}) {
            ClearAll(d);
            if (start == ClickedOnly) d.Tick(clicked, true);
            if (start == AllOfGroup)
              for (UINT m : g.members) d.Tick(m, true);
            calls_.clear();
            if (simulated) d.Simulate(clicked);
            else d.Click(clicked);
            SCOPED_TRACE(testing::Message() << "box " << clicked << " start " << start << " simulated " << simulated);
            EXPECT_EQ(TickedBoxes(d), std::set<UINT>{clicked});
            if (g.order == Order::Steps) {
              EXPECT_EQ(calls_, g.steps.at(clicked));
            } else if (g.members.size() == 2) {
              UINT partner = clicked == g.members[0] ? g.members[1] : g.members[0];
              std::vector<SetCheck> expected = g.order == Order::TickFirst
                                                   ? std::vector<SetCheck>{{clicked, 1}, {partner, 0}}
                                                   : std::vector<SetCheck>{{partner, 0}, {clicked, 1}};
              EXPECT_EQ(calls_, expected);
            } else {
              // Tick the clicked box first, then untick each other member once.
              ASSERT_EQ(calls_.size(), g.members.size());
              EXPECT_EQ(calls_.front(), (SetCheck{clicked, 1}));
            }
          }
        }
      }
    }
  });
}

TEST_F(ChoiceGroups, TimeSettingPairsInterlock) {
  struct Case {
    const char* name;
    std::vector<UINT> ticked;
    UINT clicked;
    std::set<UINT> expected;
  };
  const Case cases[] = {
      {"Ma6 on, Ma3 off clicked", {1089}, 1102, {1090, 1102}},
      {"Ma3 on, Ma6 on clicked", {1101}, 1089, {1089, 1102}},
      {"neither Ma6 box, Ma3 on clicked", {}, 1101, {1101}},
      {"Ma3 off already, Ma6 off clicked", {1102}, 1090, {1090, 1102}},
  };
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    for (const Case& c : cases) {
      ClearAll(d);
      for (UINT id : c.ticked) d.Tick(id, true);
      d.Click(c.clicked);
      EXPECT_EQ(TickedBoxes(d), c.expected) << c.name;
    }
  });
}

TEST_F(ChoiceGroups, SpecialBoxesAndNonClickNotifications) {
  TestDlg dlg;
  Run(dlg, [this](TestDlg& d) {
    Record(d);
    ClearAll(d);
    d.Click(1105);
    EXPECT_TRUE(d.Ticked(1105));
    EXPECT_EQ(d.m_bMultiAngle, 1);
    d.Click(1105);
    EXPECT_FALSE(d.Ticked(1105));
    EXPECT_EQ(d.m_bMultiAngle, 0);

    ClearAll(d);
    d.Click(1106);
    EXPECT_EQ(TickedBoxes(d), std::set<UINT>{1106});
    EXPECT_TRUE(calls_.empty());

    ClearAll(d);
    d.Tick(1084, true);
    ::SendMessageW(d.m_hWnd, WM_COMMAND, MAKEWPARAM(1083, 1), 0);
    ::SendMessageW(d.m_hWnd, WM_COMMAND, MAKEWPARAM(1105, 0x8000), 0);
    EXPECT_EQ(TickedBoxes(d), std::set<UINT>{1084});
    EXPECT_EQ(d.m_bMultiAngle, 0);

    // A hidden box's rule applies in full.
    ClearAll(d);
    ASSERT_FALSE(::IsWindowVisible(d.Hwnd(1113)));
    d.Tick(1112, true);
    d.Simulate(1113);
    EXPECT_EQ(TickedBoxes(d), std::set<UINT>{1113});
  });
}

}  // namespace
