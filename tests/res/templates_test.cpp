#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "res/resources.h"

namespace {

// Control ids in creation order, as runs of consecutive numbers.
std::vector<int> Expand(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int> ids;
  for (auto [first, last] : runs)
    for (int id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

std::vector<int> Ids(const DialogTemplate& t) {
  std::vector<int> ids;
  for (const DialogItemTemplate& item : t.items) ids.push_back(item.id);
  return ids;
}

const DialogItemTemplate* Item(const DialogTemplate& t, int id) {
  for (const DialogItemTemplate& item : t.items)
    if (item.id == id) return &item;
  return nullptr;
}

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

TEST(Templates, CreationOrderOfIds) {
  EXPECT_EQ(Ids(res::SetupDialogTemplate()),
            Expand({{1000, 1004}, {1, 1}, {1006, 1011}, {1014, 1016}, {1019, 1022}, {1017, 1018}, {1023, 1031},
                    {1072, 1074}, {1076, 1121}}));
  EXPECT_EQ(Ids(res::MachineNoDialogTemplate()),
            Expand({{1, 1}, {1042, 1042}, {1069, 1071}, {1032, 1041}, {1043, 1068}}));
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
    EXPECT_EQ(c.tmpl.style & (WS_POPUP | WS_VISIBLE | DS_SETFONT), WS_POPUP | WS_VISIBLE | DS_SETFONT);
    EXPECT_EQ(std::u16string(c.tmpl.fontFace), u"System");
    EXPECT_EQ(c.tmpl.pointSize, c.pointSize);
  }
}

// Every control of a kind shares one style, except the few named exceptions.
TEST(Templates, SetupDialogKindsAndStyles) {
  const DWORD kCheck = kChild | BS_AUTOCHECKBOX | WS_TABSTOP;
  const DWORD kPush = kChild | BS_PUSHBUTTON | WS_TABSTOP;
  const DWORD kLabel = kChild | SS_LEFT | WS_GROUP;
  const std::map<int, DWORD> exceptions = {
      {1019, kChild | SS_CENTER | SS_CENTERIMAGE | WS_GROUP},
      {1016, kChild | ES_CENTER | ES_MULTILINE | ES_AUTOHSCROLL | ES_NOHIDESEL | ES_OEMCONVERT | ES_READONLY |
                 ES_WANTRETURN | ES_NUMBER | WS_TABSTOP},
      {1022, kChild | ES_CENTER | ES_MULTILINE | ES_AUTOHSCROLL | ES_READONLY | ES_NUMBER | WS_TABSTOP},
  };
  std::map<ControlKind, int> counts;
  for (const DialogItemTemplate& item : res::SetupDialogTemplate().items) {
    SCOPED_TRACE(item.id);
    ++counts[item.kind];
    DWORD expected = 0;
    if (auto it = exceptions.find(item.id); it != exceptions.end()) {
      expected = it->second;
    } else {
      ASSERT_NE(item.kind, ControlKind::Edit);
      expected = item.kind == ControlKind::CheckBox ? kCheck : item.kind == ControlKind::PushButton ? kPush : kLabel;
    }
    EXPECT_EQ(item.style, expected);
  }
  EXPECT_EQ(counts[ControlKind::CheckBox], 63);
  EXPECT_EQ(counts[ControlKind::PushButton], 9);
  EXPECT_EQ(counts[ControlKind::Static], 5);
  EXPECT_EQ(counts[ControlKind::Edit], 2);
  EXPECT_EQ(Item(res::SetupDialogTemplate(), 1016)->kind, ControlKind::Edit);
  EXPECT_EQ(Item(res::SetupDialogTemplate(), 1022)->kind, ControlKind::Edit);
  EXPECT_EQ(Item(res::SetupDialogTemplate(), 1019)->kind, ControlKind::Static);
}

// The n-th check box in creation order carries the placeholder "Check<n>".
TEST(Templates, CheckBoxPlaceholdersCountUpInOrder) {
  int n = 0;
  for (const DialogItemTemplate& item : res::SetupDialogTemplate().items) {
    if (item.kind != ControlKind::CheckBox) continue;
    ++n;
    std::string expected = "Check" + std::to_string(n);
    EXPECT_EQ(std::u16string(item.caption), std::u16string(expected.begin(), expected.end())) << "control " << item.id;
  }
  EXPECT_EQ(n, 63);
}

TEST(Templates, SetupDialogOtherPlaceholders) {
  for (const DialogItemTemplate& item : res::SetupDialogTemplate().items) {
    SCOPED_TRACE(item.id);
    if (item.kind == ControlKind::Static) {
      EXPECT_EQ(std::u16string(item.caption), u"Static");
    } else if (item.kind == ControlKind::Edit) {
      EXPECT_EQ(std::u16string(item.caption), u"");
    }
  }
  const std::pair<int, const char16_t*> buttons[] = {{1, u"EXIT"},     {1006, u"OK"},     {1014, u"FM+"},
                                                     {1015, u"FM--"},  {1020, u"AM+"},    {1021, u"AM--"},
                                                     {1031, u"Setup"}, {1091, u"Next"},   {1092, u"Forward"}};
  for (auto [id, caption] : buttons) {
    const DialogItemTemplate* item = Item(res::SetupDialogTemplate(), id);
    ASSERT_NE(item, nullptr) << id;
    EXPECT_EQ(item->kind, ControlKind::PushButton) << id;
    EXPECT_EQ(std::u16string(item->caption), caption) << id;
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
      EXPECT_LE(item.x + item.cx, t->cx);
      EXPECT_LE(item.y + item.cy, t->cy);
    }
  }
}

TEST(Templates, MachineNoDialogKeysAndStyles) {
  const DialogTemplate& t = res::MachineNoDialogTemplate();
  const DWORD kPush = kChild | BS_PUSHBUTTON | WS_TABSTOP;
  const DWORD kText = kChild | SS_LEFT | SS_CENTERIMAGE | WS_GROUP;
  struct Fixed {
    int id;
    ControlKind kind;
    DWORD style;
    const char16_t* caption;
  };
  const Fixed fixed[] = {{1, ControlKind::PushButton, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, u"Exit"},
                         {1042, ControlKind::PushButton, kPush, u"Xiugai"},
                         {1069, ControlKind::PushButton, kPush, u"Clear"},
                         {1070, ControlKind::Static, kText, u"Old"},
                         {1071, ControlKind::Static, kText, u"New"}};
  for (const Fixed& f : fixed) {
    const DialogItemTemplate* item = Item(t, f.id);
    ASSERT_NE(item, nullptr) << f.id;
    EXPECT_EQ(item->kind, f.kind) << f.id;
    EXPECT_EQ(item->style, f.style) << f.id;
    EXPECT_EQ(std::u16string(item->caption), f.caption) << f.id;
  }
  // Key captions follow from the id: 1032.."1" up to 1040.."9", 1041.."0", 1043.."A" up to 1068.."Z".
  for (int id = 1032; id <= 1068; ++id) {
    if (id == 1042) continue;
    const DialogItemTemplate* item = Item(t, id);
    ASSERT_NE(item, nullptr) << id;
    char16_t expected = id <= 1041 ? char16_t(u'0' + (id - 1031) % 10) : char16_t(u'A' + (id - 1043));
    EXPECT_EQ(std::u16string(item->caption), std::u16string(1, expected)) << id;
    EXPECT_EQ(item->kind, ControlKind::PushButton) << id;
    EXPECT_EQ(item->style, kPush) << id;
  }
}

TEST(Templates, MachineNoDialogControlsDoNotOverlap) {
  const auto& items = res::MachineNoDialogTemplate().items;
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = i + 1; j < items.size(); ++j) {
      const auto &a = items[i], &b = items[j];
      bool apart = a.x + a.cx <= b.x || b.x + b.cx <= a.x || a.y + a.cy <= b.y || b.y + b.cy <= a.y;
      EXPECT_TRUE(apart) << a.id << " overlaps " << b.id;
    }
}

TEST(Registration, MakesTemplatesAndIconKnownAndRepeats) {
  res::RegisterResources();
  res::RegisterResources();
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
        for (HWND child : GetChildWindows(dlg)) created.push_back(GetDlgCtrlID(child));
        EndDialog(dlg, 7);
        return TRUE;
      }
      return DefWindowProcW(dlg, msg, wParam, lParam);
    };
    int result = DialogBoxParamW(t->resourceId, 0, proc);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(created, Ids(*t));
    ResetWindowSystem();
  }
}

}  // namespace
