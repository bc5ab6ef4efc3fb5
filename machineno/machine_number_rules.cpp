/*
 * Defines which texts count as a machine number and carries one through to the library call. The
 * checks stand apart from the call: SetMachineNumber converts whatever text it is given, so a
 * caller with free text asks NumberRefusal first.
 */
#include "machineno/machine_number_rules.h"

#include "platform/base/utf.h"
#include "platform/text/codepage.h"

namespace machineno {

bool IsNumberCharacter(char16_t c) {
  for (const CharRange& r : kNumberCharacters)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

bool HasRoomForKey(std::u16string_view number) { return number.size() < kMaxNumberLength; }

// Length is tested before content, and the first bad character is the one named: "A-b" reports
// '-'.
std::string NumberRefusal(std::u16string_view text) {
  if (text.empty()) return "the number is empty";
  if (text.size() > kMaxNumberLength)
    return "the number has " + std::to_string(text.size()) + " characters, at most " +
           std::to_string(kMaxNumberLength) + " fit";
  for (char16_t c : text)
    if (!IsNumberCharacter(c)) {
      std::string refusal(1, '\'');
      refusal += utf::ToUtf8(std::u16string(1, c));
      refusal += "' is not on the keypad (only 0-9 and A-Z)";
      return refusal;
    }
  return {};
}

NumberBytes ToNumberBytes(const std::u16string& text) {
  NumberBytes out;
  // The whole text with its NUL (length -1): first the size, then the conversion.
  out.size = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // A failed conversion (size 0) still leaves one NUL byte, and Number() is then empty.
  out.bytes.assign(static_cast<size_t>(out.size > 0 ? out.size : 1), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.bytes.data(), out.size, nullptr, nullptr);
  return out;
}

MachineNumberCall SetMachineNumber(const std::string& libDir, const std::u16string& text) {
  MachineNumberCall call;
  call.bytes = ToNumberBytes(text);
  // Number() is a view into call.bytes, so the bytes are stored there before the call.
  call.outcome = CallSetAreaCode(libDir, call.bytes.Number());
  return call;
}

}  // namespace machineno
