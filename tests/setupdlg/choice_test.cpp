/*
 * Clicks the setup dialog's check boxes and checks two things: which boxes end up ticked, and in
 * which order the dialog's code sent its set-check messages. Groups() holds the expected exclusive
 * sets, while AllCheckBoxes() reads the real boxes from the dialog template, and one test ties the
 * two lists together. The other tests call Record() once the dialog is running, then for each
 * scenario ClearAll(), optional pre-ticking, a click, and a comparison of TickedBoxes() and
 * m_calls with literal expectations. Since m_calls is shared by all scenarios of a test, it has to
 * be emptied after any pre-ticking and before the click.
 */
#include <algorithm>
#include <map>
#include <set>

#include "tests/support/control_names.h"
#include "tests/support/dialog_harness.h"

namespace {

// One BM_SETCHECK as a box received it: the control id and the wParam, 1 to tick and 0 to untick.
// The defaulted comparison lets whole call sequences be compared in order.
struct SetCheck {
  UINT id;
  WPARAM state;
  bool operator==(const SetCheck&) const = default;
};

// Both pair orders end in the same ticks, so only the recorded calls tell them apart. Clicking
// IDC_USB_ON must give {ON,1},{OFF,0}, while clicking IDC_RDS_ON must give {RDS_OFF,0},{RDS_ON,1}.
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
  const std::pair<UINT, UINT> tickFirst[] = {{IDC_SPEED_CAMERA_ON, IDC_SPEED_CAMERA_OFF},
                                             {IDC_TYRE_PRESSURE_ON, IDC_TYRE_PRESSURE_OFF},
                                             {IDC_RADIO_REGION_ON, IDC_RADIO_REGION_OFF},
                                             {IDC_CDC_ON, IDC_CDC_OFF},
                                             {IDC_IPOD_ON, IDC_IPOD_OFF},
                                             {IDC_SD_ON, IDC_SD_OFF},
                                             {IDC_USB_ON, IDC_USB_OFF},
                                             {IDC_LINES_SAME, IDC_LINES_DIFFER},
                                             {IDC_REVERSE_LINES_ON, IDC_REVERSE_LINES_OFF},
                                             {IDC_MA6_TIME_ON, IDC_MA6_TIME_OFF},
                                             {IDC_BLUETOOTH_ON, IDC_BLUETOOTH_OFF},
                                             {IDC_NAVI_ON, IDC_NAVI_OFF},
                                             {IDC_WHEEL_LEARN_ON, IDC_WHEEL_LEARN_OFF},
                                             {IDC_NAVI_KEY_OFF, IDC_NAVI_KEY_ON},
                                             {IDC_MA3_TIME_ON, IDC_MA3_TIME_OFF},
                                             {IDC_POWEROFF_LIT, IDC_POWEROFF_DARK}};
  for (auto [a, b] : tickFirst) g.push_back({{a, b}, Order::TickFirst});
  const std::pair<UINT, UINT> untickFirst[] = {{IDC_RDS_OFF, IDC_RDS_ON},
                                               {IDC_RADIO_ON, IDC_RADIO_OFF},
                                               {IDC_DVD_ON, IDC_DVD_OFF},
                                               {IDC_AMPLIFIER_ON, IDC_AMPLIFIER_OFF},
                                               {IDC_KEY_LIGHT_ON, IDC_KEY_LIGHT_OFF}};
  for (auto [a, b] : untickFirst) g.push_back({{a, b}, Order::UntickFirst});
  g.push_back({{IDC_ENCODER_NONE, IDC_ENCODER_VOLUME, IDC_ENCODER_DIRECTION, IDC_ENCODER_BOTH}, Order::TickFirst});
  g.push_back({{IDC_TUNER_AUTO, IDC_TUNER_7541, IDC_TUNER_7540, IDC_TUNER_SANYO}, Order::TickFirst});
  g.push_back({{IDC_LANG_CHINESE, IDC_LANG_ENGLISH_TRADITIONAL, IDC_LANG_MULTI}, Order::TickFirst});
  g.push_back({{IDC_VOICE_NORMAL, IDC_VOICE_FIXED, IDC_VOICE_ADJUSTABLE}, Order::TickFirst});
  // The clicked box is ticked last in each sequence. The unticking order follows no single
  // pattern: DVB clears IDC_TV_CMMB_SOFT before IDC_TV_OFF, where analog clears them the other way
  // round, so each sequence is spelled out.
  g.push_back(
      {{IDC_TV_CMMB_SOFT, IDC_TV_DVB, IDC_TV_ANALOG, IDC_TV_CMMB_HARD, IDC_TV_OFF},
       Order::Steps,
       {
           {IDC_TV_CMMB_SOFT,
            {{IDC_TV_OFF, 0}, {IDC_TV_DVB, 0}, {IDC_TV_ANALOG, 0}, {IDC_TV_CMMB_HARD, 0}, {IDC_TV_CMMB_SOFT, 1}}},
           {IDC_TV_DVB,
            {{IDC_TV_CMMB_SOFT, 0}, {IDC_TV_OFF, 0}, {IDC_TV_ANALOG, 0}, {IDC_TV_CMMB_HARD, 0}, {IDC_TV_DVB, 1}}},
           {IDC_TV_ANALOG,
            {{IDC_TV_OFF, 0}, {IDC_TV_DVB, 0}, {IDC_TV_CMMB_SOFT, 0}, {IDC_TV_CMMB_HARD, 0}, {IDC_TV_ANALOG, 1}}},
           {IDC_TV_CMMB_HARD,
            {{IDC_TV_OFF, 0}, {IDC_TV_DVB, 0}, {IDC_TV_ANALOG, 0}, {IDC_TV_CMMB_SOFT, 0}, {IDC_TV_CMMB_HARD, 1}}},
           {IDC_TV_OFF,
            {{IDC_TV_CMMB_SOFT, 0}, {IDC_TV_DVB, 0}, {IDC_TV_ANALOG, 0}, {IDC_TV_CMMB_HARD, 0}, {IDC_TV_OFF, 1}}},
       }});
  return g;
}

// Taken from the template, so a check box added to the dialog shows up here and fails the coverage
// test until a group claims it.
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
        if (m == BM_SETCHECK) m_calls.push_back({id, w});
        return ::DefWindowProcW(h, m, w, l);
      });
    }
  }
  void ClearAll(TestDlg& d) {
    for (UINT id : AllCheckBoxes()) d.Tick(id, false);
    // The flag is reset along with the boxes so that a multi-angle click starts from 0. Clearing
    // m_calls comes last, or the unticking above would count as the rules' work.
    d.m_bMultiAngle = 0;
    m_calls.clear();
  }
  // Looks at the whole dialog and not just one group, so a click that disturbs an unrelated box
  // fails the comparison too.
  std::set<UINT> TickedBoxes(TestDlg& d) {
    std::set<UINT> s;
    for (UINT id : AllCheckBoxes())
      if (d.Ticked(id)) s.insert(id);
    return s;
  }
  std::vector<SetCheck> m_calls;
};

TEST_F(ChoiceGroups, EveryBoxBelongsToOneGroupOrIsSpecial) {
  // A multiset keeps duplicates: a box listed in two groups counts 2 and fails, as does a
  // forgotten one with 0. The groups hold 42 boxes in 21 pairs and 19 in the five larger sets,
  // which with these two specials makes 63.
  std::multiset<UINT> covered{IDC_MULTI_ANGLE, IDC_UNLABELLED};
  for (const Group& g : Groups()) covered.insert(g.members.begin(), g.members.end());
  std::vector<UINT> boxes = AllCheckBoxes();
  EXPECT_EQ(boxes.size(), 63u);
  for (UINT id : boxes) EXPECT_EQ(covered.count(id), 1u) << test_support::NameOfControl(id);
  // Catches the reverse mistake, a group member that is no check box in the template.
  EXPECT_EQ(covered.size(), boxes.size());
}

TEST_F(ChoiceGroups, ClickLeavesExactlyTheClickedMemberTicked) {
  TestDlg dlg;
  Run(dlg, [this](TestDlg& d) {
    Record(d);
    // The trace prints these as 0, 1 and 2. ClickedOnly proves that clicking a ticked box leaves
    // it ticked, and AllOfGroup that the rule recovers from several ticks at once.
    enum Start { None, ClickedOnly, AllOfGroup };
    for (const Group& g : Groups()) {
      for (UINT clicked : g.members) {
        for (Start start : {None, ClickedOnly, AllOfGroup}) {
          for (bool simulated : {false, true}) {
            // Clearing every box, not just this group, also keeps the Ma6 and Ma3 time pairs from
            // acting on each other, which would add calls to the exact sequences expected below.
            ClearAll(d);
            if (start == ClickedOnly) d.Tick(clicked, true);
            if (start == AllOfGroup)
              for (UINT m : g.members) d.Tick(m, true);
            m_calls.clear();
            if (simulated)
              d.Simulate(clicked);
            else
              d.Click(clicked);
            SCOPED_TRACE(testing::Message() << test_support::NameOfControl(clicked) << " start " << start << " simulated " << simulated);
            EXPECT_EQ(TickedBoxes(d), std::set<UINT>{clicked});
            if (g.order == Order::Steps) {
              EXPECT_EQ(m_calls, g.steps.at(clicked));
            } else if (g.members.size() == 2) {
              UINT partner = clicked == g.members[0] ? g.members[1] : g.members[0];
              std::vector<SetCheck> expected = g.order == Order::TickFirst
                                                   ? std::vector<SetCheck>{{clicked, 1}, {partner, 0}}
                                                   : std::vector<SetCheck>{{partner, 0}, {clicked, 1}};
              EXPECT_EQ(m_calls, expected);
            } else {
              // Tick the clicked box first, then untick each other member once.
              ASSERT_EQ(m_calls.size(), g.members.size());
              // The size assertion before this guarantees that front() has an element. The order
              // in which the remaining members are unticked is left open here.
              EXPECT_EQ(m_calls.front(), (SetCheck{clicked, 1}));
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
    std::vector<SetCheck> calls;  // the other pair's, in the device's order, before the clicked pair's
  };
  // The first two cases show a click forcing the other pair to off, with opposite call orders: Ma6
  // ticks off and then unticks on, Ma3 unticks on and then ticks off. In the last two the other
  // pair needs no change, so only the clicked pair's two calls may appear.
  const Case cases[] = {
      {"Ma6 on, Ma3 off clicked", {IDC_MA6_TIME_ON}, IDC_MA3_TIME_OFF, {IDC_MA6_TIME_OFF, IDC_MA3_TIME_OFF},
       {{IDC_MA6_TIME_OFF, 1}, {IDC_MA6_TIME_ON, 0}, {IDC_MA3_TIME_OFF, 1}, {IDC_MA3_TIME_ON, 0}}},
      {"Ma3 on, Ma6 on clicked", {IDC_MA3_TIME_ON}, IDC_MA6_TIME_ON, {IDC_MA6_TIME_ON, IDC_MA3_TIME_OFF},
       {{IDC_MA3_TIME_ON, 0}, {IDC_MA3_TIME_OFF, 1}, {IDC_MA6_TIME_ON, 1}, {IDC_MA6_TIME_OFF, 0}}},
      {"neither Ma6 box, Ma3 on clicked", {}, IDC_MA3_TIME_ON, {IDC_MA3_TIME_ON},
       {{IDC_MA3_TIME_ON, 1}, {IDC_MA3_TIME_OFF, 0}}},
      {"Ma3 off already, Ma6 off clicked", {IDC_MA3_TIME_OFF}, IDC_MA6_TIME_OFF, {IDC_MA6_TIME_OFF, IDC_MA3_TIME_OFF},
       {{IDC_MA6_TIME_OFF, 1}, {IDC_MA6_TIME_ON, 0}}},
  };
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    Record(d);
    for (const Case& c : cases) {
      ClearAll(d);
      for (UINT id : c.ticked) d.Tick(id, true);
      m_calls.clear();
      d.Click(c.clicked);
      EXPECT_EQ(TickedBoxes(d), c.expected) << c.name;
      EXPECT_EQ(m_calls, c.calls) << c.name;
    }
  });
}

TEST_F(ChoiceGroups, SpecialBoxesAndNonClickNotifications) {
  TestDlg dlg;
  Run(dlg, [this](TestDlg& d) {
    Record(d);
    ClearAll(d);
    // This box toggles and its flag follows, 0 to 1 and back to 0, unlike a group member, which
    // stays ticked on a second click.
    d.Click(IDC_MULTI_ANGLE);
    EXPECT_TRUE(d.Ticked(IDC_MULTI_ANGLE));
    EXPECT_EQ(d.m_bMultiAngle, 1);
    d.Click(IDC_MULTI_ANGLE);
    EXPECT_FALSE(d.Ticked(IDC_MULTI_ANGLE));
    EXPECT_EQ(d.m_bMultiAngle, 0);

    ClearAll(d);
    d.Click(IDC_UNLABELLED);
    EXPECT_EQ(TickedBoxes(d), std::set<UINT>{IDC_UNLABELLED});
    // The box changes state without any set-check message, so no rule acted on it.
    EXPECT_TRUE(m_calls.empty());

    ClearAll(d);
    d.Tick(IDC_USB_OFF, true);
    ::SendMessageW(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_USB_ON, 1), 0);
    ::SendMessageW(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_MULTI_ANGLE, 0x8000), 0);
    // The high word of wParam is the notification code, and a click is 0. Codes 1 and 0x8000 must
    // therefore change nothing; a handler looking only at the control id would have moved the tick
    // to IDC_USB_ON.
    EXPECT_EQ(TickedBoxes(d), std::set<UINT>{IDC_USB_OFF});
    EXPECT_EQ(d.m_bMultiAngle, 0);

    // A hidden box's rule applies in full.
    ClearAll(d);
    // Guards the premise: if this box were visible, the steps below would no longer prove anything
    // about hidden ones.
    ASSERT_FALSE(::IsWindowVisible(d.Hwnd(IDC_RDS_ON)));
    d.Tick(IDC_RDS_OFF, true);
    d.Simulate(IDC_RDS_ON);
    EXPECT_EQ(TickedBoxes(d), std::set<UINT>{IDC_RDS_ON});
  });
}

}  // namespace
