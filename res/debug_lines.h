// Debug lines whose exact text is part of the program's face: the unit's log readers and our
// tests match them, so each is written here once and nowhere else (docs/debug-lines.md).
// Some look like typos and are fixed all the same; they are marked "fixed as it reads".
#pragma once

// ---- Setup dialog ----------------------------------------------------------

// The MCU transfer window's handle (0: none), at start and whenever it is found anew.
// Fixed as it reads: two spaces before "=", none after.
inline constexpr char16_t kDbgMcuWindow[] = u"m_hMcuWnd  =%d\n";
// While the encoder word is built: the navigation-key flag is set. Fixed as it reads ("Kye").
inline constexpr char16_t kDbgNaviKeyFlag[] = u"m_NaviKyeCheck2\n";
// The encoder word just built for sending. Fixed as it reads: it names the reply message
// although the word is going out.
inline constexpr char16_t kDbgEncoderWord[] = u"MSG_MCUSETRETURN  %d\n";
// The navigation-voice flags Apply read from the boxes.
inline constexpr char16_t kDbgNaviVoiceFlags[] = u"m_bRear = %d,m_bControlVol = %d\n";
// Items 4 or 5 not sent: the MCU has not reported them since its window was found.
inline constexpr char16_t kDbgVoiceItemUnknown[] = u"MSG_MCUSET  %d skipped: not reported by the MCU yet\n";
// A planned send not tried: no MCU window, or an earlier send of this Apply went unhandled.
inline constexpr char16_t kDbgSendSkipped[] = u"MSG_MCUSET  %d,%d skipped: the MCU is not answering\n";
// A send the MCU window did not handle within the bound.
inline constexpr char16_t kDbgSendUnhandled[] = u"MSG_MCUSET  %d,%d not handled\n";
// Every accepted MCU reply, item and value, before it is handled.
inline constexpr char16_t kDbgMcuReply[] = u"MSG_MCUSETRETURN  %d,%d\n";
// A reply from a process that does not own the MCU window.
inline constexpr char16_t kDbgForeignReply[] = u"MSG_MCUSETRETURN from process %d ignored\n";
// An encoder-word reply: encoder, lines differ, navigation key, the whole word.
inline constexpr char16_t kDbgEncoderReply[] = u"BMQ = %d,%d,%d,%d\n";
// An FM or AM sensitivity reply: the value as the field shows it.
inline constexpr char16_t kDbgSensitivity[] = u"%s\n";

// ---- Machine-number keypad --------------------------------------------------

// "设置编号" with a number: its length in bytes as handed to the library.
inline constexpr char16_t kDbgNumberLength[] = u"Length = %d\n";

// ---- Settings store ---------------------------------------------------------

// Settings.ini could not be written: the call, the path and the system's reason.
inline constexpr char16_t kDbgSaveFailed[] = u"Settings: save failed: %s\n";
inline constexpr char16_t kDbgBackupNotWritten[] = u"Settings: backup not written: %s\n";
inline constexpr char16_t kDbgRepairFailed[] = u"Settings: repair failed: %s\n";
