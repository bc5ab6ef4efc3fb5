// What a machine number is, and how it reaches SetAreaCode: one place for the keypad,
// `funsetup --keypad` (which is the keypad) and `funsetup-ctl machine-number set`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "machineno/area_code_call.h"

namespace machineno {

// The keypad takes no ninth character.
inline constexpr size_t kMaxNumberLength = 8;

struct CharRange {
  char16_t first, last;
};
// The keypad's keys: digits and capital letters only.
inline constexpr CharRange kNumberCharacters[] = {{u'0', u'9'}, {u'A', u'Z'}};

bool IsNumberCharacter(char16_t c);
// Whether one more key may type into number; a full number ignores the key silently.
bool HasRoomForKey(std::u16string_view number);
// Empty when text could have been typed on the keypad (1 to 8 of its characters), else why not.
std::string NumberRefusal(std::u16string_view text);

// The number as SetAreaCode gets it: the text in the ANSI code page with its NUL.
struct NumberBytes {
  std::vector<char> bytes;  // including the NUL
  int size = 0;             // what the conversion reports: the bytes with the NUL
  // The bytes before the NUL, which the call hands over with their count as the length.
  std::string_view Number() const { return {bytes.data(), size > 0 ? static_cast<size_t>(size - 1) : 0}; }
};
NumberBytes ToNumberBytes(const std::u16string& text);

struct MachineNumberCall {
  NumberBytes bytes;
  AreaCodeOutcome outcome;
};
// Converts text and makes the isolated SetAreaCode call with the library of libDir.
// An empty text only asks whether the library loads.
MachineNumberCall SetMachineNumber(const std::string& libDir, const std::u16string& text);

}  // namespace machineno
