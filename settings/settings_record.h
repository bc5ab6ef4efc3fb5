// The 86-byte settings record: option bytes 0..84 and, at 85, their 8-bit sum.
#pragma once

#include "platform/base/wintypes.h"

#include <array>
#include <cstddef>

constexpr size_t SETTINGS_RECORD_SIZE = 86;
constexpr UINT OPTION_COUNT = 85;
constexpr size_t CHECKSUM_OFFSET = 85;

using SettingsRecord = std::array<BYTE, SETTINGS_RECORD_SIZE>;

// What the store answers for one option.
constexpr UINT OPTION_OFF = 0;
constexpr UINT OPTION_ON = 1;
constexpr UINT OPTION_UNKNOWN = 2;

constexpr BYTE ChecksumOf(const SettingsRecord& record) {
  BYTE sum = 0;
  for (size_t i = 0; i < OPTION_COUNT; ++i) sum = static_cast<BYTE>(sum + record[i]);
  return sum;
}

constexpr bool IsValidRecord(const SettingsRecord& record) {
  return ChecksumOf(record) == record[CHECKSUM_OFFSET];
}
