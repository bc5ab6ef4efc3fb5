/*
 * Checks the two dialog templates as data, then as something the window platform can use. The
 * first tests walk the item lists and compare ids, styles, kinds and positions with what the
 * dialogs need, without creating a window. The registration tests call RegisterResources first,
 * because looking up a template or icon by number depends on it, and finally open each dialog for
 * real and compare its children with the template.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "res/control_ids.h"
#include "res/resources.h"

namespace {

std::vector<int> Ids(const DialogTemplate& t) {
  std::vector<int> ids;
  for (const DialogItemTemplate& item : t.items) ids.push_back(item.id);
  return ids;
}

// Returns a pointer into the template's own list, or null when no item has the id.
const DialogItemTemplate* Item(const DialogTemplate& t, int id) {
  for (const DialogItemTemplate& item : t.items)
    if (item.id == id) return &item;
  return nullptr;
}

TEST(Templates, IdsAreUniqueAndCountsMatch) {
  struct Case {
    const DialogTemplate& tmpl;
    size_t count;
  };
  for (const Case& c : {Case{res::SetupDialogTemplate(), 79}, Case{res::MachineNoDialogTemplate(), 41}}) {
    SCOPED_TRACE(c.tmpl.resourceId);
    std::vector<int> ids = Ids(c.tmpl);
    EXPECT_EQ(ids.size(), c.count);
    // A set drops duplicates, so it is as long as the list only if no id occurs twice.
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
  }
}

TEST(Templates, HeadersCarryTheirNumberAndFont) {
  struct Case {
    const DialogTemplate& tmpl;
    int id;
    int pointSize;
  };
  for (const Case& c : {Case{res::SetupDialogTemplate(), IDD_FUNSETUP_DIALOG, 8},
                        Case{res::MachineNoDialogTemplate(), IDD_MACHINENO_DIALOG, 10}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.tmpl.resourceId, c.id);
    // Masked, so that other style bits may be present without failing the test.
    EXPECT_EQ(c.tmpl.style & (WS_POPUP | WS_VISIBLE | DS_SETFONT), WS_POPUP | WS_VISIBLE | DS_SETFONT);
    EXPECT_EQ(std::u16string(c.tmpl.fontFace), u"System");
    EXPECT_EQ(c.tmpl.pointSize, c.pointSize);
  }
}

// What the dialogs rely on of each kind: check boxes toggle themselves before the click
// rules run, the sensitivity read-outs take no typing, and every control is a visible child.
TEST(Templates, StylesFitWhatTheDialogsExpectOfEachKind) {
  for (const DialogTemplate* t : {&res::SetupDialogTemplate(), &res::MachineNoDialogTemplate()}) {
    for (const DialogItemTemplate& item : t->items) {
      SCOPED_TRACE(testing::Message() << t->resourceId << "/" << item.id);
      EXPECT_EQ(item.style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
      switch (item.kind) {
        case ControlKind::CheckBox:
          // The button type is a number in the low bits, not a set of flags, so it is cut out with
          // the mask and compared as a whole.
          EXPECT_EQ(item.style & BS_TYPEMASK, BS_AUTOCHECKBOX);
          break;
        case ControlKind::PushButton:
          EXPECT_TRUE((item.style & BS_TYPEMASK) == BS_PUSHBUTTON || (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
          break;
        case ControlKind::Edit:
          EXPECT_EQ(item.style & ES_READONLY, ES_READONLY);
          break;
        default:
          break;
      }
    }
  }
  // The loop above judges an item by the kind it claims. A read-out declared as another kind would
  // escape the read-only check, so the kind of both is fixed here.
  EXPECT_EQ(Item(res::SetupDialogTemplate(), IDC_FM_SENS)->kind, ControlKind::Edit);
  EXPECT_EQ(Item(res::SetupDialogTemplate(), IDC_AM_SENS)->kind, ControlKind::Edit);
}

// A button drawn as a check box would toggle instead of acting: every setup control has the
// kind its role needs, and all that are not buttons, labels or read-outs are check boxes.
TEST(Templates, SetupControlsHaveTheKindOfTheirRole) {
  const std::set<int> buttons = {IDC_EXIT,     IDC_APPLY,          IDC_FM_PLUS,   IDC_FM_MINUS, IDC_AM_PLUS,
                                 IDC_AM_MINUS, IDC_MACHINE_NUMBER, IDC_NEXT_PAGE, IDC_PREV_PAGE};
  const std::set<int> labels = {IDC_PANEL_KEYS_LABEL, IDC_TUNER_LABEL, IDC_SENS_LABEL, IDC_STATUS, IDC_VOICE_LABEL};
  const std::set<int> readOuts = {IDC_FM_SENS, IDC_AM_SENS};
  for (const DialogItemTemplate& item : res::SetupDialogTemplate().items) {
    // Check box is what remains when no set holds the id, so a new button, label or read-out has
    // to be added to its set above.
    const ControlKind want = buttons.count(item.id)    ? ControlKind::PushButton
                             : labels.count(item.id)   ? ControlKind::Static
                             : readOuts.count(item.id) ? ControlKind::Edit
                                                       : ControlKind::CheckBox;
    EXPECT_EQ(item.kind, want) << item.id;
  }
}

TEST(Templates, ControlsLieInsideTheirDialog) {
  for (const DialogTemplate* t : {&res::SetupDialogTemplate(), &res::MachineNoDialogTemplate()}) {
    for (const DialogItemTemplate& item : t->items) {
      SCOPED_TRACE(testing::Message() << t->resourceId << "/" << item.id);
      EXPECT_GT(item.cx, 0);
      EXPECT_GT(item.cy, 0);
      EXPECT_GE(item.x, 0);
      EXPECT_GE(item.y, 0);
      // The far edge may touch the dialog's edge: in a dialog 100 wide, an item at 60 may be 40
      // wide but not 41.
      EXPECT_LE(item.x + item.cx, t->cx);
      EXPECT_LE(item.y + item.cy, t->cy);
    }
  }
}

TEST(Templates, MachineNoDialogControlsDoNotOverlap) {
  const auto& items = res::MachineNoDialogTemplate().items;
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = i + 1; j < items.size(); ++j) {
      const auto &a = items[i], &b = items[j];
      // Two rectangles are apart when one ends at or before the start of the other on either axis.
      // Spans 0 to 10 and 10 to 20 touch but do not overlap.
      bool apart = a.x + a.cx <= b.x || b.x + b.cx <= a.x || a.y + a.cy <= b.y || b.y + b.cy <= a.y;
      EXPECT_TRUE(apart) << a.id << " overlaps " << b.id;
    }
}

TEST(Registration, MakesTemplatesAndIconKnownAndRepeats) {
  res::RegisterResources();
  // The second call must be harmless, as the lookups below still have to find the same objects.
  res::RegisterResources();
  // Compares addresses, so the registry must hand back the very template the accessor returns, not
  // a copy.
  EXPECT_EQ(FindDialogTemplate(IDD_FUNSETUP_DIALOG), &res::SetupDialogTemplate());
  EXPECT_EQ(FindDialogTemplate(IDD_MACHINENO_DIALOG), &res::MachineNoDialogTemplate());
  HICON icon = LoadIconW(GetModuleInstance(), IDI_APP_ICON);
  ASSERT_NE(icon, 0u);
  EXPECT_EQ(GetIconInfo(icon), &res::AppIconGroup());
}

// The platform must be able to build both dialogs from the registered data.
TEST(Registration, DialogsCanBeCreatedFromTheTemplates) {
  res::RegisterResources();
  for (const DialogTemplate* t : {&res::SetupDialogTemplate(), &res::MachineNoDialogTemplate()}) {
    SCOPED_TRACE(t->resourceId);
    std::vector<int> created;
    auto proc = [&](HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (msg == WM_INITDIALOG) {
        // The children exist by the time WM_INITDIALOG arrives, so their ids can be collected
        // here, before the dialog is ended.
        for (HWND child : GetChildWindows(dlg)) created.push_back(GetDlgCtrlID(child));
        // The 7 has no meaning of its own. Getting it back from DialogBoxParamW shows that this
        // branch ran and that its result came through.
        EndDialog(dlg, 7);
        return TRUE;
      }
      return DefWindowProcW(dlg, msg, wParam, lParam);
    };
    int result = DialogBoxParamW(t->resourceId, 0, proc);
    EXPECT_EQ(result, 7);
    // Compares order as well as content: the children must come in the order of the template's
    // items.
    EXPECT_EQ(created, Ids(*t));
    // Clears the window state before the next dialog. The registered templates have to outlast
    // this, since they are registered once, ahead of the loop.
    ResetWindowSystem();
  }
}

}  // namespace
