/*
 * Checks the texts laid over the setup dialog's controls against the template they belong to, and
 * the wording of the message texts. The table and the template are matched by control id in both
 * directions, so neither a stray text nor a forgotten control goes unnoticed.
 */
#include "res/texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "res/control_ids.h"
#include "res/resources.h"

namespace {

// Controls whose template caption stays on screen: the sensitivity buttons and read-outs, and the unlabelled box.
const std::set<unsigned> kKeepCaption = {IDC_FM_PLUS,  IDC_FM_MINUS, IDC_FM_SENS,   IDC_AM_PLUS,
                                         IDC_AM_MINUS, IDC_AM_SENS,  IDC_UNLABELLED};

TEST(SetupTexts, CoverEveryControlExceptThoseKeepingTheirCaption) {
  std::set<unsigned> labelled;
  for (const res::ControlText& t : res::kSetupDialogTexts) {
    SCOPED_TRACE(t.id);
    // The second part of insert's result is false when the id is already in the set.
    EXPECT_TRUE(labelled.insert(t.id).second) << "labelled twice";
    EXPECT_EQ(kKeepCaption.count(t.id), 0u);
    ASSERT_NE(t.text, nullptr);
  }
  std::set<unsigned> unlabelled;
  // Each control strikes its id off the labelled set, and one with nothing to strike off has no
  // text. Whatever is left in labelled belongs to no control.
  for (const DialogItemTemplate& item : res::SetupDialogTemplate().items)
    if (!labelled.erase(static_cast<unsigned>(item.id))) unlabelled.insert(static_cast<unsigned>(item.id));
  EXPECT_TRUE(labelled.empty()) << "texts for controls that do not exist";
  EXPECT_EQ(unlabelled, kKeepCaption);
}

TEST(SetupTexts, OnlyTheStatusLineStartsEmpty) {
  for (const res::ControlText& t : res::kSetupDialogTexts) {
    std::u16string text = t.text;
    // Holds both ways: the status line must be empty and every other text must not be.
    EXPECT_EQ(text.empty(), t.id == IDC_STATUS) << t.id;
  }
}

// The device's texts use ASCII punctuation; a full-width comma or "!" would be a different string.
TEST(SetupTexts, NoFullWidthPunctuation) {
  // These texts are listed by hand, so a new one is checked only once it is added here. Those in
  // the table are picked up by the loop below.
  std::vector<std::u16string> all = {res::kTextClear,       res::kTextSetNumber,    res::kTextExit,
                                     res::kTextSaved,       res::kTextTunerMatched, res::kTextTunerFailed,
                                     res::kTextFileMissing, res::kTextNullExport,   res::kTextNumberFailed,
                                     res::kTextNumberSet};
  for (const res::ControlText& t : res::kSetupDialogTexts) all.push_back(t.text);
  for (const std::u16string& text : all)
    for (char16_t c : text) {
      // The first range holds the full-width twins of "!" to "~", with the comma at U+FF0C. The
      // second holds CJK punctuation such as the full stop U+3002.
      bool fullWidth = (c >= 0xFF01 && c <= 0xFF5E) || (c >= 0x3000 && c <= 0x303F);
      EXPECT_FALSE(fullWidth) << "U+" << std::hex << int(c) << " in a text of " << text.size() << " characters";
    }
}

}  // namespace
