/*
 * Carries a write to the settings store from lock to check. A caller makes the folders, takes the
 * lock, constructs the store with LoadQuietly and hands it to SaveWrites, which reads both copies
 * back through ViewStore. Failures come back as false or an empty optional, with the reason in
 * `why`.
 */
#include "tools/funsetup-ctl/store_writer.h"

#include <filesystem>

#include "platform/base/utf.h"
#include "platform/dbg/dbg.h"
#include "platform/fs/device_path.h"
#include "tools/funsetup-ctl/store_view.h"

namespace ctl {
namespace {

constexpr char kProgram[] = "funsetup-ctl";
constexpr char kSaveFailedPrefix[] = "Settings: save failed: ";

}  // namespace

std::optional<fs::RootLock> LockForWrite(int waitSeconds, std::string* why) {
  const fs::RootLockRequest request{kProgram, waitSeconds * 1000, {}};
  return fs::RootLock::Acquire(fs::DeviceRoot(), "funsetup", request, nullptr, why);
}

bool PrepareRoot(std::string* why) {
  const std::string nandFlash = fs::DeviceRoot() + "/NandFlash";
  std::error_code ec;
  std::filesystem::create_directories(fs::DeviceRoot(), ec);
  if (ec) {
    *why = "cannot create " + fs::DeviceRoot() + ": " + ec.message();
    return false;
  }
  // Through the store's calls, so a link there is refused as the dialog refuses it.
  fs::IFileOps& files = fs::DefaultFileOps();
  if (!files.Exists(u"\\NandFlash")) files.CreateFolder(u"\\NandFlash");
  // This check also covers a failed CreateFolder, whose result is not looked at. A link to a
  // folder fails here too, because symlink_status reports the link itself.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(nandFlash, ec))) {
    *why = "cannot use " + nandFlash + ": not a folder";
    return false;
  }
  return true;
}

void LoadQuietly(std::optional<CSettingsFile>& store) {
  dbg::SetSink([](const std::u16string&) {});
  store.emplace();
  dbg::SetSink({});
}

bool SaveWrites(CSettingsFile& store, const std::vector<ByteWrite>& writes, std::string* why) {
  for (const ByteWrite& w : writes) store.SetOption(w.index, w.value);
  // Save says why it failed on the debug channel, in one line.
  std::string saveFailure;
  dbg::SetSink([&](const std::u16string& line) {
    const std::string text = utf::ToUtf8(line);
    // rfind with position 0 matches only at the start of the line. sizeof counts the closing NUL,
    // so the 23 characters of the prefix give 24, less 1.
    if (text.rfind(kSaveFailedPrefix, 0) == 0) saveFailure = text.substr(sizeof kSaveFailedPrefix - 1);
  });
  const BOOL saved = store.Save();
  // The sink holds a reference to the local saveFailure, so it must be gone before this function
  // returns.
  dbg::SetSink({});
  while (!saveFailure.empty() && saveFailure.back() == '\n') saveFailure.pop_back();
  if (!saved) {
    *why = "cannot save " + fs::HostPath(store.FilePath()) + ": " + (saveFailure.empty() ? "unknown" : saveFailure);
    return false;
  }
  // Save answers for the primary only; both copies are what a script was promised.
  const StoreView after = ViewStore();
  // A valid checksum alone is not enough: an older record could still be there, so the bytes are
  // compared with the store's own.
  if (!after.primary.copy.Valid() || after.primary.copy.bytes != store.Record()) {
    *why = "saved " + after.primary.hostPath + ", but it does not read back as written";
    return false;
  }
  if (!after.equal) {
    *why = "saved " + after.primary.hostPath + ", but " + after.backup.hostPath +
           " could not be replaced (the dialog's next start restores it)";
    return false;
  }
  return true;
}

}  // namespace ctl
