// The texts the dialogs show at run time; the templates carry only placeholders.
#pragma once

#include <array>

namespace res {

struct ControlText {
  int id;
  const char16_t* text;
};

// What the setup dialog writes over its template captions, in template order. Controls that
// keep their caption (the sensitivity buttons and edits, and 1106) have no row.
extern const std::array<ControlText, 72> kSetupDialogTexts;

// Machine-number dialog buttons.
inline constexpr char16_t kTextClear[] = u"清除";
inline constexpr char16_t kTextSetNumber[] = u"设置编号";
inline constexpr char16_t kTextExit[] = u"退出";

// Status lines.
inline constexpr char16_t kTextSaved[] = u"设置成功,重启后生效";
inline constexpr char16_t kTextTunerFailed[] = u"高频头选择失败";
inline constexpr char16_t kTextFileMissing[] = u"文件缺失,设置失败!";
inline constexpr char16_t kTextNullExport[] = u"NULL!";
inline constexpr char16_t kTextNumberFailed[] = u"设置机器编码失败!";
inline constexpr char16_t kTextNumberSet[] = u"设置机器编码成功!";

}  // namespace res
