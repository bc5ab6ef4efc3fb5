// What a load of the two settings copies decides, apart from doing it: which
// copy the record takes, which files it repairs or sets aside, and whether
// the store counts as loaded. The store follows the plan; a reader that must
// change nothing on disk can show it.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/fs/file_ops.h"
#include "settings/settings_record.h"

#include <cstddef>
#include <optional>

// One copy as the load reads it. A save writes exactly one record, so a file
// longer than that is as damaged as a short one: never valid, never equal to
// the other copy, and so never copied by a repair, only set aside.
struct SettingsCopy {
  std::optional<size_t> length;  // bytes read, at most a record; nothing when missing or unreadable
  SettingsRecord bytes{};        // zero-padded
  bool longer = false;           // the file holds more than a record

  bool Read() const { return length.has_value(); }
  // Exactly one record: what a save writes, whatever its bytes.
  bool Whole() const { return length == SETTINGS_RECORD_SIZE && !longer; }
  bool Valid() const { return Whole() && IsValidRecord(bytes); }
};

SettingsCopy ReadSettingsCopy(fs::IFileOps& files, const CString& path);

// A short or long copy is damaged: two of them agreeing proves nothing, so
// only two copies of exactly one record count as identical.
bool CopiesEqual(const SettingsCopy& primary, const SettingsCopy& backup);

enum class LoadSource : BYTE { Unchanged, Primary, Backup };
enum class LoadAction : BYTE { None, CopyBackupOverPrimary, CopyPrimaryOverBackup, SetPrimaryAside, SetBackupAside };

struct LoadPlan {
  LoadSource record;
  LoadAction first;
  LoadAction second;
  BOOL loaded;

  bool ChangesFiles() const { return first != LoadAction::None; }
};

LoadPlan PlanLoad(const SettingsCopy& primary, const SettingsCopy& backup);
