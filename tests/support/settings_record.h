// Settings records for tests: made with a valid checksum (or spoiled on
// purpose) and laid down as the store's two copies under a device root on
// the host disk.
#pragma once

#include "settings/option_names.h"
#include "settings/settings_record.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// Every option byte at fill, some overridden, and a valid checksum.
inline SettingsRecord MakeRecord(BYTE fill, std::initializer_list<std::pair<size_t, BYTE>> set = {}) {
  SettingsRecord r{};
  r.fill(fill);
  for (auto [i, v] : set) r[i] = v;
  r[CHECKSUM_OFFSET] = ChecksumOf(r);
  return r;
}

// The same record with a checksum that no longer fits.
inline SettingsRecord Damaged(SettingsRecord r) {
  r[CHECKSUM_OFFSET] = static_cast<BYTE>(r[CHECKSUM_OFFSET] + 1);
  return r;
}

inline Bytes ToBytes(const SettingsRecord& r) { return Bytes(r.begin(), r.end()); }

// The folder the store uses on a device without \VAQFlash.
inline std::filesystem::path SettingsFolder(const std::filesystem::path& root) {
  return root / "NandFlash" / "VAQFuns";
}
inline std::filesystem::path SettingsIni(const std::filesystem::path& root) {
  return SettingsFolder(root) / "Settings.ini";
}
inline std::filesystem::path SettingsBak(const std::filesystem::path& root) {
  return SettingsFolder(root) / "Settings.ini.bak";
}

// Replaces the file with exactly these bytes.
inline bool WriteHostFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

// Contents of a regular file, or nothing for a link, a folder or no file.
inline std::optional<Bytes> ReadHostFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both copies as the store keeps them, creating the settings folder.
inline bool WriteSettingsCopies(const std::filesystem::path& root, const SettingsRecord& record) {
  std::error_code ec;
  std::filesystem::create_directories(SettingsFolder(root), ec);
  return !ec && WriteHostFile(SettingsIni(root), ToBytes(record)) && WriteHostFile(SettingsBak(root), ToBytes(record));
}

// Only the bytes where two records differ, by option name: "OPT_USB (34): 1, want 0; checksum
// (85): 7, want 6". Empty when they are the same, so EXPECT_EQ(RecordDiff(got, want), "") prints
// a few names instead of 86 numbers each side.
inline std::string RecordDiff(const Bytes& got, const Bytes& want) {
  std::string out;
  auto add = [&](const std::string& text) { out += (out.empty() ? "" : "; ") + text; };
  if (got.size() != want.size()) add(std::to_string(got.size()) + " bytes, want " + std::to_string(want.size()));
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] == want[i]) continue;
    const OptionName* n = FindOptionName(static_cast<UINT>(i));
    std::string what = i == CHECKSUM_OFFSET ? "checksum" : n ? n->constant : "byte";
    add(what + " (" + std::to_string(i) + "): " + std::to_string(got[i]) + ", want " + std::to_string(want[i]));
  }
  return out;
}
inline std::string RecordDiff(const SettingsRecord& got, const SettingsRecord& want) {
  return RecordDiff(ToBytes(got), ToBytes(want));
}

}  // namespace test_support
