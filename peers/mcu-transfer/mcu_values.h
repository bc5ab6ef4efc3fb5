// The MCU-side settings, kept in a small text file under the device root so that
// they survive a restart as the MCU's own memory would. One "name value" line per item.
#pragma once

#include <array>
#include <string>

#include "mcu/mcu_protocol.h"
#include "platform/base/wintypes.h"

namespace mcu {

inline constexpr char16_t kValuesDevicePath[] = u"\\NandFlash\\McuTransfer\\values.txt";

struct ItemInfo {
  const char* name;
  LPARAM initial;
};
inline constexpr ItemInfo kItems[kItemCount] = {
    {"tuner", 0}, {"encoder", 0}, {"fm_sens", 10}, {"am_sens", 10}, {"rear", 0}, {"control_vol", 1},
};

class McuValues {
 public:
  explicit McuValues(std::string hostPath);

  // A missing file, or a missing or garbled line, leaves that item at its initial value.
  void Load();
  // false for an item code above 5.
  bool Get(UINT item, LPARAM* value) const;
  // Stores and writes the file durably; false for an unknown item or a failed write
  // (the value is then still held in memory).
  bool Set(UINT item, LPARAM value);

  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::array<LPARAM, kItemCount> m_values;
};

}  // namespace mcu
