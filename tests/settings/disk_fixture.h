// A throwaway device root on the host disk, so the store runs on real calls.
#pragma once

#include "platform/fs/device_path.h"
#include "tests/settings/store_support.h"
#include "tests/support/settings_record.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace settings_test {

class DiskRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device root must point into the temporary folder before a test touches the store.
    fs::SetDeviceRoot(m_root.str());
    std::filesystem::create_directories(test_support::SettingsFolder(m_root.path()));
  }

  std::string Host(const std::string& rel) const { return (m_root / rel).string(); }
  std::string IniHost() const { return test_support::SettingsIni(m_root.path()).string(); }
  std::string BakHost() const { return test_support::SettingsBak(m_root.path()).string(); }
  // The damaged copies sit beside the originals, with the suffix added to the full file name.
  std::string IniAsideHost() const { return IniHost() + ".damaged"; }
  std::string BakAsideHost() const { return BakHost() + ".damaged"; }

  // A failed ASSERT returns from this helper only: the test is marked as failed, but the caller
  // runs on.
  static void Put(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(test_support::WriteHostFile(path, bytes)); }
  static std::optional<Bytes> Get(const std::string& path) { return test_support::ReadHostFile(path); }

  // As a member it is built anew for each test, before SetUp reads its path.
  TempDir m_root{"settings-test"};
};

}  // namespace settings_test
