#include <gtest/gtest.h>

#include <set>
#include <string>

#include "res/resources.h"
#include "res/texts.h"

namespace {

// Controls whose template caption stays on screen: the sensitivity buttons and read-outs, and 1106.
const std::set<int> kKeepCaption = {1014, 1015, 1016, 1020, 1021, 1022, 1106};

TEST(SetupTexts, CoverEveryControlExceptThoseKeepingTheirCaption) {
  std::set<int> labelled;
  for (const res::ControlText& t : res::kSetupDialogTexts) {
    SCOPED_TRACE(t.id);
    EXPECT_TRUE(labelled.insert(t.id).second) << "labelled twice";
    EXPECT_EQ(kKeepCaption.count(t.id), 0u);
    ASSERT_NE(t.text, nullptr);
  }
  std::set<int> unlabelled;
  for (const DialogItemTemplate& item : res::SetupDialogTemplate().items)
    if (!labelled.erase(item.id)) unlabelled.insert(item.id);
  EXPECT_TRUE(labelled.empty()) << "texts for controls that do not exist";
  EXPECT_EQ(unlabelled, kKeepCaption);
}

TEST(SetupTexts, OnlyTheStatusLineStartsEmpty) {
  for (const res::ControlText& t : res::kSetupDialogTexts) {
    std::u16string text = t.text;
    EXPECT_EQ(text.empty(), t.id == 1019) << t.id;
  }
}

// The device's texts use ASCII punctuation; a full-width comma or "!" would be a different string.
TEST(SetupTexts, NoFullWidthPunctuation) {
  std::vector<std::u16string> all = {res::kTextClear,      res::kTextSetNumber,    res::kTextExit,
                                     res::kTextSaved,      res::kTextTunerFailed,  res::kTextFileMissing,
                                     res::kTextNullExport, res::kTextNumberFailed, res::kTextNumberSet};
  for (const res::ControlText& t : res::kSetupDialogTexts) all.push_back(t.text);
  for (const std::u16string& text : all)
    for (char16_t c : text) {
      bool fullWidth = (c >= 0xFF01 && c <= 0xFF5E) || (c >= 0x3000 && c <= 0x303F);
      EXPECT_FALSE(fullWidth) << "U+" << std::hex << int(c) << " in a text of " << text.size() << " characters";
    }
}

}  // namespace
