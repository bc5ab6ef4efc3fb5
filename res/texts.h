// The texts the dialogs show at run time; the templates carry only placeholders.
#pragma once

#include <array>

namespace res {

struct ControlText {
  unsigned id;  // IDC_ of res/control_ids.h
  const char16_t* text;
};

// What the setup dialog writes over its template captions, in template order. Controls that
// keep their caption (the sensitivity buttons and edits, and the unlabelled box) have no row.
extern const std::array<ControlText, 72> kSetupDialogTexts;

// Machine-number dialog buttons.
inline constexpr char16_t kTextClear[] = u"清除";
inline constexpr char16_t kTextSetNumber[] = u"设置编号";
inline constexpr char16_t kTextExit[] = u"退出";

// Status lines. The tuner verdict happens to read like the save's success text; they are
// separate texts because they report different things.
inline constexpr char16_t kTextSaved[] = u"设置成功,重启后生效";
inline constexpr char16_t kTextTunerMatched[] = u"设置成功,重启后生效";
inline constexpr char16_t kTextTunerFailed[] = u"高频头选择失败";
inline constexpr char16_t kTextApplying[] = u"正在设置...";
inline constexpr char16_t kTextSaveFailed[] = u"设置保存失败";
inline constexpr char16_t kTextSavedMcuSilent[] = u"设置已保存,MCU未响应";
inline constexpr char16_t kTextFileMissing[] = u"文件缺失,设置失败!";
inline constexpr char16_t kTextNullExport[] = u"NULL!";
inline constexpr char16_t kTextNumberFailed[] = u"设置机器编码失败!";
inline constexpr char16_t kTextNumberSet[] = u"设置机器编码成功!";

// What the setup dialog's status line says while Apply runs, after it and after the MCU's tuner report.
struct SetupStatusTexts {
  const char16_t* saved;  // saved, and every MCU send of the Apply handled
  const char16_t* tunerMatched;
  const char16_t* tunerFailed;
  const char16_t* applying;
  const char16_t* saveFailed;
  const char16_t* mcuSilent;  // saved, but the MCU window was missing or left a send unhandled
};
inline constexpr SetupStatusTexts kSetupStatusTexts{kTextSaved,    kTextTunerMatched, kTextTunerFailed,
                                                    kTextApplying, kTextSaveFailed,   kTextSavedMcuSilent};

}  // namespace res
