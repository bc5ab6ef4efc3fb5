// A temporary device root for funsetup-ctl runs, with the settings folder's
// files read back and the dialog's own store loaded over it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/fs/device_path.h"
#include "settings/option_catalogue.h"
#include "settings/settings_file.h"
#include "tests/support/settings_record.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/funsetup-ctl/ctl_run.h"

class CtlRoot : public ::testing::Test {
 protected:
  CtlResult Ctl(const std::vector<std::string>& args, const std::string& input = "") const {
    return RunCtl(Root(), args, input);
  }
  std::string Root() const { return m_root.str() + "/device"; }
  std::filesystem::path Folder() const { return test_support::SettingsFolder(Root()); }

  void WriteCopies(const SettingsRecord& r) const { ASSERT_TRUE(test_support::WriteSettingsCopies(Root(), r)); }
  // Each copy on its own; nullptr leaves that copy out.
  void WriteEach(const test_support::Bytes* primary, const test_support::Bytes* backup) const {
    std::filesystem::create_directories(Folder());
    if (primary) {
      ASSERT_TRUE(test_support::WriteHostFile(test_support::SettingsIni(Root()), *primary));
    }
    if (backup) {
      ASSERT_TRUE(test_support::WriteHostFile(test_support::SettingsBak(Root()), *backup));
    }
  }
  test_support::Bytes Primary() const {
    return test_support::ReadHostFile(test_support::SettingsIni(Root())).value_or(test_support::Bytes{});
  }
  test_support::Bytes Backup() const {
    return test_support::ReadHostFile(test_support::SettingsBak(Root())).value_or(test_support::Bytes{});
  }

  // Every file of the settings folder with its bytes, to show that nothing changed.
  std::map<std::string, test_support::Bytes> Snapshot() const {
    std::map<std::string, test_support::Bytes> files;
    std::error_code ec;
    if (!std::filesystem::exists(Folder(), ec)) return files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Folder())) {
      files[e.path().string()] = e.is_regular_file() ? test_support::ReadHostFile(e.path()).value_or(test_support::Bytes{})
                                                     : test_support::Bytes{'/'};
    }
    return files;
  }

  // The dialog's store constructed on the root, and the boxes its load rule ticks.
  struct DialogLoad {
    bool loaded;
    SettingsRecord record;
    std::set<UINT> ticked;
  };
  DialogLoad LoadAsTheDialogDoes() const {
    fs::SetDeviceRoot(Root());
    CSettingsFile store;
    DialogLoad d{store.IsLoaded() != FALSE, store.Record(), {}};
    LoadOptionChecks(store, [&](UINT id) { d.ticked.insert(id); });
    return d;
  }

  TempDir m_root{"ctl-root"};
};
