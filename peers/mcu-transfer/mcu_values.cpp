#include "peers/mcu-transfer/mcu_values.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fs/durable_file.h"

namespace mcu {

McuValues::McuValues(std::string hostPath) : path_(std::move(hostPath)) {
  for (int i = 0; i < kItemCount; ++i) values_[i] = kItems[i].initial;
}

void McuValues::Load() {
  std::ifstream in(path_);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    long long v = 0;
    if (!(fields >> name >> v) || v < INT32_MIN || v > INT32_MAX) continue;
    for (int i = 0; i < kItemCount; ++i)
      if (name == kItems[i].name) values_[i] = static_cast<LPARAM>(v);
  }
}

bool McuValues::Get(UINT item, LPARAM* value) const {
  if (item >= static_cast<UINT>(kItemCount)) return false;
  *value = values_[item];
  return true;
}

bool McuValues::Set(UINT item, LPARAM value) {
  if (item >= static_cast<UINT>(kItemCount)) return false;
  values_[item] = value;
  std::string text;
  for (int i = 0; i < kItemCount; ++i) text += std::string(kItems[i].name) + " " + std::to_string(values_[i]) + "\n";
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  return fs::WriteFileDurably(path_, text.data(), text.size());
}

}  // namespace mcu
