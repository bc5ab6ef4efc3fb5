/*
 * Holds the MCU settings in an array indexed by item code and mirrors them to a text file. The
 * constructor sets the initial values, Load overlays the lines that Accepts allows, and Set
 * changes memory only. Set raises m_unsaved and Save clears it after a successful write, so a
 * failed write is tried again by the next Save.
 */
#include "peers/mcu-transfer/mcu_values.h"

#include <cstdio>
#include <sstream>
#include <string_view>

#include "platform/fs/failure.h"

namespace mcu {

McuValues::McuValues(std::u16string devicePath, fs::IFileOps& files) : m_path(std::move(devicePath)), m_files(files) {
  for (int i = 0; i < kItemCount; ++i) m_values[i] = kItems[i].initial;
}

void McuValues::Load() {
  std::string text(kMaxFileBytes, '\0');
  // With no file or a failed read, text shrinks to empty and the loop below does nothing.
  const auto got = m_files.Exists(m_path) ? m_files.ReadUpTo(m_path, text.data(), text.size()) : std::nullopt;
  text.resize(got.value_or(0));
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    long long v = 0;
    // Checked before the cast: cut to 32 bits, 4294967297 would become 1 and could be accepted.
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
  // Compared before the assignment, so setting the value already held causes no write.
  if (m_values[item] != value) m_unsaved = true;
  m_values[item] = value;
  return SetResult::Stored;
}

bool McuValues::Save() {
  if (!m_unsaved) return true;
  std::string text;
  for (int i = 0; i < kItemCount; ++i) text += std::string(kItems[i].name) + " " + std::to_string(m_values[i]) + "\n";
  // Each folder level is made in turn, beneath the root like the file itself.
  for (size_t sep = m_path.find(u'\\', 1); sep != std::u16string::npos; sep = m_path.find(u'\\', sep + 1)) {
    // Gives \NandFlash, then \NandFlash\McuTransfer; the search starts at 1 to skip the leading
    // separator.
    const std::u16string folder = m_path.substr(0, sep);
    if (!m_files.Exists(folder)) m_files.CreateFolder(folder);
  }
  fs::Failure failure;
  if (!m_files.WriteWhole(m_path, text.data(), text.size(), &failure)) {
    m_lastFailure = failure.call.empty() ? "write failed" : fs::Describe(failure);
    return false;
  }
  m_unsaved = false;
  ++m_writes;
  return true;
}

}  // namespace mcu
