#include "peers/mcu-transfer/mcu_values.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fs/durable_file.h"

namespace mcu {

bool Accepts(UINT item, LPARAM value) {
  if (item >= static_cast<UINT>(kItemCount)) return false;
  const ItemInfo& info = kItems[item];
  return value >= info.min && value <= info.max && (value & ~info.mask) == 0;
}

std::string AcceptedRange(UINT item) {
  if (item >= static_cast<UINT>(kItemCount)) return "nothing";
  const ItemInfo& info = kItems[item];
  if (info.mask != kAnyBits) {
    char bits[32];
    std::snprintf(bits, sizeof bits, "bits 0x%lx", static_cast<unsigned long>(info.mask));
    return bits;
  }
  return std::to_string(info.min) + " to " + std::to_string(info.max);
}

McuValues::McuValues(std::string hostPath) : m_path(std::move(hostPath)) {
  for (int i = 0; i < kItemCount; ++i) m_values[i] = kItems[i].initial;
}

void McuValues::Load() {
  std::ifstream in(m_path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    long long v = 0;
    if (!(fields >> name >> v) || v < INT32_MIN || v > INT32_MAX) continue;
    for (UINT i = 0; i < kItemCount; ++i)
      if (name == kItems[i].name && Accepts(i, static_cast<LPARAM>(v))) m_values[i] = static_cast<LPARAM>(v);
  }
}

bool McuValues::Get(UINT item, LPARAM* value) const {
  if (item >= static_cast<UINT>(kItemCount)) return false;
  *value = m_values[item];
  return true;
}

SetResult McuValues::Set(UINT item, LPARAM value) {
  if (item >= static_cast<UINT>(kItemCount)) return SetResult::UnknownItem;
  if (!Accepts(item, value)) return SetResult::OutOfRange;
  if (m_values[item] != value) m_unsaved = true;
  m_values[item] = value;
  return SetResult::Stored;
}

bool McuValues::Save() {
  if (!m_unsaved) return true;
  std::string text;
  for (int i = 0; i < kItemCount; ++i) text += std::string(kItems[i].name) + " " + std::to_string(m_values[i]) + "\n";
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ec);
  if (!fs::WriteFileDurably(m_path, text.data(), text.size())) return false;
  m_unsaved = false;
  ++m_writes;
  return true;
}

}  // namespace mcu
