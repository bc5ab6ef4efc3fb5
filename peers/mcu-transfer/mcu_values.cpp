#include "peers/mcu-transfer/mcu_values.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fs/durable_file.h"

namespace mcu {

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
    for (int i = 0; i < kItemCount; ++i)
      if (name == kItems[i].name) m_values[i] = static_cast<LPARAM>(v);
  }
}

bool McuValues::Get(UINT item, LPARAM* value) const {
  if (item >= static_cast<UINT>(kItemCount)) return false;
  *value = m_values[item];
  return true;
}

bool McuValues::Set(UINT item, LPARAM value) {
  if (item >= static_cast<UINT>(kItemCount)) return false;
  m_values[item] = value;
  std::string text;
  for (int i = 0; i < kItemCount; ++i) text += std::string(kItems[i].name) + " " + std::to_string(m_values[i]) + "\n";
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ec);
  return fs::WriteFileDurably(m_path, text.data(), text.size());
}

}  // namespace mcu
