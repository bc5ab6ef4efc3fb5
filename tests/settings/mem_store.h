// A device root held in a MemFs, with the store's two files in it.
#pragma once

#include "tests/settings/mem_fs.h"
#include "tests/settings/store_support.h"
#include "platform/fs/device_path.h"
#include "platform/fs/durable_file.h"

#include <optional>
#include <string>

namespace settings_test {

// These are absolute paths inside the MemFs. kMemIni and kMemBak share a folder, and tests add
// suffixes such as ".damaged" to them.
inline const std::string kMemRoot = "/unit";
inline const std::string kMemFolder = "/unit/NandFlash/VAQFuns";
inline const std::string kMemIni = kMemFolder + "/Settings.ini";
inline const std::string kMemBak = kMemFolder + "/Settings.ini.bak";

inline memfs::MemFs EmptyDevice() {
  // The root is set apart from the returned MemFs, so building a device also changes state outside
  // it.
  fs::SetDeviceRoot(kMemRoot);
  memfs::MemFs m;
  m.AddFolder("/");
  m.AddFolder(kMemRoot);
  m.AddFolder(kMemRoot + "/NandFlash");
  m.AddFolder(kMemFolder);
  return m;
}

// Passing nullopt leaves that file absent, while an empty Bytes makes a file of zero length.
inline memfs::MemFs DeviceWith(const std::optional<Bytes>& ini, const std::optional<Bytes>& bak) {
  memfs::MemFs m = EmptyDevice();
  if (ini) m.PutFile(kMemIni, *ini);
  if (bak) m.PutFile(kMemBak, *bak);
  return m;
}

}  // namespace settings_test
