// A throwaway device root on the host disk, so the store runs on real calls.
#pragma once

#include "platform/fs/device_path.h"
#include "tests/settings/store_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace settings_test {

class DiskRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "settings-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    m_root = tmpl;
    fs::SetDeviceRoot(m_root);
    std::filesystem::create_directories(m_root + "/NandFlash/VAQFuns");
  }
  void TearDown() override { std::filesystem::remove_all(m_root); }

  std::string Host(const std::string& rel) const { return m_root + "/" + rel; }
  std::string IniHost() const { return Host("NandFlash/VAQFuns/Settings.ini"); }
  std::string BakHost() const { return Host("NandFlash/VAQFuns/Settings.ini.bak"); }

  static void Put(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Contents of a regular file, or nothing for anything else or no file.
  static std::optional<Bytes> Get(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string m_root;
};

}  // namespace settings_test
