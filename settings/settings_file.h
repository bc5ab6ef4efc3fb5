// The settings store: the record in memory and its two copies on flash,
// Settings.ini and Settings.ini.bak. Construction loads and repairs them.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/fs/file_ops.h"
#include "settings/settings_record.h"

// Where the two copies live: \VAQFlash\VAQFuns when the unit has \VAQFlash,
// else \NandFlash\VAQFuns. The store and funsetup-ctl both ask here.
struct SettingsLocation {
  CString folder;
  CString file;     // Settings.ini
  CString bakFile;  // Settings.ini.bak
  // Where a load sets a damaged copy aside (Settings.ini.damaged,
  // Settings.ini.bak.damaged); the store never reads them.
  CString damagedFile;
  CString damagedBakFile;
};
SettingsLocation LocateSettings(fs::IFileOps& files);

class CSettingsFile {
 public:
  CSettingsFile();
  explicit CSettingsFile(fs::IFileOps& files);
  virtual ~CSettingsFile();

  CSettingsFile(const CSettingsFile&) = delete;
  CSettingsFile& operator=(const CSettingsFile&) = delete;

  // OPTION_ON, OPTION_OFF, or OPTION_UNKNOWN when not loaded, out of range,
  // or the byte is neither 0 nor 1.
  UINT GetOption(UINT index) const;
  // Stores the low 8 bits; indices from 85 up are ignored.
  void SetOption(UINT index, UINT value);
  // FALSE when the primary copy could not be made durable; the debug channel
  // then has one line with the failing call and the system's reason.
  BOOL Save();
  BYTE CalcChecksum() const;

  BOOL IsLoaded() const { return m_bLoaded; }
  const SettingsRecord& Record() const { return m_Record; }
  const CString& FilePath() const { return m_Where.file; }
  const CString& BakFilePath() const { return m_Where.bakFile; }

 private:
  void Construct();
  BOOL Load();

  BOOL m_bLoaded = FALSE;
  SettingsRecord m_Record{};
  SettingsLocation m_Where;
  fs::IFileOps* m_pFiles;
};
