// Writes to the settings store of the current device root, as the dialog
// does: under the dialog's lock on the root, through the store's own load
// and Save, and checked afterwards by reading both copies back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/fs/root_lock.h"
#include "settings/settings_file.h"
#include "tools/funsetup-ctl/setting_names.h"

namespace ctl {

// The dialog's lock on the root ("funsetup"), held by funsetup-ctl. While a
// dialog or another writer holds it: refused at once, or after waitSeconds.
std::optional<fs::RootLock> LockForWrite(int waitSeconds, std::string* why);

// The folders every unit has: the root and its NandFlash, made as the dialog makes them.
bool PrepareRoot(std::string* why);

// Constructs the store, whose load repairs the files, without its debug lines: the tool judges
// each repair step from the files afterwards and says itself what failed.
void LoadQuietly(std::optional<CSettingsFile>& store);

// Sets the bytes in a store that has loaded (and so repaired) the files, then
// saves. False with the reason when Save fails or the copies on disk do not
// both hold the record afterwards.
bool SaveWrites(CSettingsFile& store, const std::vector<ByteWrite>& writes, std::string* why);

}  // namespace ctl
