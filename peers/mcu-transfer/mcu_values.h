// The MCU-side settings, kept in a small text file under the device root so that
// they survive a restart as the MCU's own memory would. One "name value" line per item.
//
// A set changes the value in memory and marks it unsaved; Save writes the file durably.
// The program saves after the handler has answered (ValuesSaver), so a sender never
// waits for this process's disk.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "mcu/mcu_protocol.h"
#include "platform/base/wintypes.h"
#include "platform/fs/file_ops.h"

namespace mcu {

inline constexpr char16_t kValuesDevicePath[] = u"\\NandFlash\\McuTransfer\\values.txt";

// What the MCU accepts for an item: a value in [min, max] with no bit outside mask.
struct ItemInfo {
  const char* name;
  LPARAM initial;
  LPARAM min;
  LPARAM max;
  LPARAM mask;
};
inline constexpr LPARAM kAnyBits = -1;
inline constexpr LPARAM kSensMin = -100;
inline constexpr LPARAM kSensMax = 100;
inline constexpr LPARAM kEncoderBits = BMQ_ENCODER_MASK | BMQ_LINES_DIFFER | BMQ_NAVI_KEY | BMQ_MULTI_ANGLE;
inline constexpr ItemInfo kItems[kItemCount] = {
    {"tuner", 0, 0, 3, kAnyBits},
    {"encoder", 0, 0, kEncoderBits, kEncoderBits},
    {"fm_sens", 10, kSensMin, kSensMax, kAnyBits},
    {"am_sens", 10, kSensMin, kSensMax, kAnyBits},
    {"rear", 0, 0, 1, kAnyBits},
    {"control_vol", 1, 0, 1, kAnyBits},
};

enum class SetResult { Stored, OutOfRange, UnknownItem };

class McuValues {
 public:
  // devicePath names the file on the unit ("\\NandFlash\\McuTransfer\\values.txt"); it is
  // read and written through files, which keeps it beneath the device root.
  explicit McuValues(std::u16string devicePath, fs::IFileOps& files = fs::DefaultFileOps());

  // A missing file, or a missing, garbled or out-of-range line, leaves that item at its initial value.
  // Only the first kMaxFileBytes are read: a real file is a few dozen.
  void Load();
  // false for an item code above 5.
  bool Get(UINT item, LPARAM* value) const;
  // Stores a value the item accepts and marks it unsaved; any other value leaves the item as it was.
  SetResult Set(UINT item, LPARAM value);

  bool Unsaved() const { return m_unsaved; }
  // Writes the file durably when a set is unsaved; false when that write failed (the
  // values stay unsaved, so the next Save tries again).
  bool Save();
  // Durable writes made so far.
  int Writes() const { return m_writes; }

  const std::u16string& Path() const { return m_path; }
  // Why the last failed Save failed: "rename \\NandFlash\\...: Too many levels of symbolic links".
  const std::string& LastFailure() const { return m_lastFailure; }

  static constexpr size_t kMaxFileBytes = 4096;

 private:
  std::u16string m_path;
  fs::IFileOps& m_files;
  std::string m_lastFailure;
  std::array<LPARAM, kItemCount> m_values;
  bool m_unsaved = false;
  int m_writes = 0;
};

// Inline, so that a program that speaks to the MCU (funsetup-ctl) checks with the very same rule.
inline bool Accepts(UINT item, LPARAM value) {
  if (item >= static_cast<UINT>(kItemCount)) return false;
  const ItemInfo& info = kItems[item];
  return value >= info.min && value <= info.max && (value & ~info.mask) == 0;
}

// "0 to 3", "bits 0x4f", ...: what the item accepts, for a refusal's log line.
inline std::string AcceptedRange(UINT item) {
  if (item >= static_cast<UINT>(kItemCount)) return "nothing";
  const ItemInfo& info = kItems[item];
  if (info.mask != kAnyBits) {
    char bits[32];
    std::snprintf(bits, sizeof bits, "bits 0x%lx", static_cast<unsigned long>(info.mask));
    return bits;
  }
  return std::to_string(info.min) + " to " + std::to_string(info.max);
}

}  // namespace mcu
