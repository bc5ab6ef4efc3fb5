#include "settings/settings_file.h"

#include "settings/option_index.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr char16_t VAQ_FLASH[] = u"\\VAQFlash";
constexpr char16_t VAQ_FLASH_FOLDER[] = u"\\VAQFlash\\VAQFuns";
constexpr char16_t NAND_FLASH_FOLDER[] = u"\\NandFlash\\VAQFuns";
constexpr char16_t FILE_NAME[] = u"\\Settings.ini";
constexpr char16_t BAK_FILE_NAME[] = u"\\Settings.ini.bak";

enum class Need : BYTE { Any, Yes, No };
enum class Source : BYTE { Unchanged, Primary, Backup };
enum class FileAction : BYTE { None, CopyBackupOverPrimary, CopyPrimaryOverBackup, DeletePrimary, DeleteBackup };

struct LoadRule {
  Need primaryRead;
  Need backupRead;
  Need equal;
  Need primaryValid;
  Need backupValid;
  Source record;
  FileAction first;
  FileAction second;
  BOOL result;
};

using N = Need;
using S = Source;
using F = FileAction;

// Tried top to bottom; the first row that fits decides. No copy that fails its
// checksum survives a load unless both copies are identical.
constexpr LoadRule LOAD_RULES[] = {
    {N::No, N::No, N::Any, N::Any, N::Any, S::Unchanged, F::None, F::None, FALSE},
    {N::No, N::Yes, N::Any, N::Any, N::Yes, S::Backup, F::CopyBackupOverPrimary, F::None, TRUE},
    {N::No, N::Yes, N::Any, N::Any, N::No, S::Backup, F::DeleteBackup, F::None, FALSE},
    {N::Yes, N::No, N::Any, N::Yes, N::Any, S::Primary, F::CopyPrimaryOverBackup, F::None, TRUE},
    {N::Yes, N::No, N::Any, N::No, N::Any, S::Primary, F::DeletePrimary, F::None, FALSE},
    {N::Yes, N::Yes, N::Yes, N::Any, N::Any, S::Primary, F::None, F::None, TRUE},
    {N::Yes, N::Yes, N::No, N::Yes, N::Any, S::Primary, F::DeleteBackup, F::CopyPrimaryOverBackup, TRUE},
    {N::Yes, N::Yes, N::No, N::No, N::Yes, S::Backup, F::DeletePrimary, F::CopyBackupOverPrimary, TRUE},
    {N::Yes, N::Yes, N::No, N::No, N::No, S::Backup, F::DeletePrimary, F::DeleteBackup, FALSE},
};

constexpr bool Fits(Need need, bool fact) { return need == Need::Any || (need == Need::Yes) == fact; }

struct LoadFacts {
  bool primaryRead;
  bool backupRead;
  bool equal;
  bool primaryValid;
  bool backupValid;
};

const LoadRule& RuleFor(const LoadFacts& f) {
  for (const LoadRule& rule : LOAD_RULES) {
    if (Fits(rule.primaryRead, f.primaryRead) && Fits(rule.backupRead, f.backupRead) && Fits(rule.equal, f.equal) &&
        Fits(rule.primaryValid, f.primaryValid) && Fits(rule.backupValid, f.backupValid)) {
      return rule;
    }
  }
  return LOAD_RULES[std::size(LOAD_RULES) - 1];  // unreachable: the rows cover every case
}

// Short files read as if padded with zeros; bytes past the record are ignored.
bool ReadCopy(fs::IFileOps& files, const CString& path, SettingsRecord& into) {
  into.fill(0);
  if (!files.Exists(path)) return false;
  return files.ReadUpTo(path, into.data(), into.size()).has_value();
}

}  // namespace

SettingsLocation LocateSettings(fs::IFileOps& files) {
  const CString folder = files.Exists(VAQ_FLASH) ? VAQ_FLASH_FOLDER : NAND_FLASH_FOLDER;
  return {folder, folder + FILE_NAME, folder + BAK_FILE_NAME};
}

CSettingsFile::CSettingsFile() : m_pFiles(&fs::DefaultFileOps()) { Construct(); }

CSettingsFile::CSettingsFile(fs::IFileOps& files) : m_pFiles(&files) { Construct(); }

CSettingsFile::~CSettingsFile() = default;

void CSettingsFile::Construct() {
  m_Record.fill(1);
  const SettingsLocation where = LocateSettings(*m_pFiles);
  m_strFile = where.file;
  m_strBakFile = where.bakFile;
  if (!m_pFiles->Exists(where.folder)) m_pFiles->CreateFolder(where.folder);
  m_bLoaded = Load();
  m_Record[OPT_BYTE40] = 0;
}

BOOL CSettingsFile::Load() {
  SettingsRecord primary{};
  SettingsRecord backup{};
  const bool primaryRead = ReadCopy(*m_pFiles, m_strFile, primary);
  if (primaryRead) m_Record = primary;
  const bool backupRead = ReadCopy(*m_pFiles, m_strBakFile, backup);

  const LoadRule& rule = RuleFor({primaryRead, backupRead, primary == backup, IsValidRecord(primary),
                                  IsValidRecord(backup)});
  if (rule.record == Source::Primary) m_Record = primary;
  if (rule.record == Source::Backup) m_Record = backup;

  // Results are not examined: a failed repair shows as a missing or damaged
  // copy at the next start, which the same rules handle.
  for (FileAction action : {rule.first, rule.second}) {
    switch (action) {
      case FileAction::None:
        break;
      case FileAction::CopyBackupOverPrimary:
        m_pFiles->CopyReplace(m_strBakFile, m_strFile);
        break;
      case FileAction::CopyPrimaryOverBackup:
        m_pFiles->CopyReplace(m_strFile, m_strBakFile);
        break;
      case FileAction::DeletePrimary:
        m_pFiles->Delete(m_strFile);
        break;
      case FileAction::DeleteBackup:
        m_pFiles->Delete(m_strBakFile);
        break;
    }
  }
  return rule.result;
}

UINT CSettingsFile::GetOption(UINT index) const {
  if (!m_bLoaded || index >= OPTION_COUNT) return OPTION_UNKNOWN;
  const BYTE value = m_Record[index];
  if (value == 1) return OPTION_ON;
  if (value == 0) return OPTION_OFF;
  return OPTION_UNKNOWN;
}

void CSettingsFile::SetOption(UINT index, UINT value) {
  if (index >= OPTION_COUNT) return;
  m_Record[index] = static_cast<BYTE>(value & 0xFFu);
}

BOOL CSettingsFile::Save() {
  // The checksum is kept only once the primary is safely written, so a failed
  // save leaves the record in memory as it was.
  SettingsRecord out = m_Record;
  out[CHECKSUM_OFFSET] = CalcChecksum();
  if (!m_pFiles->WriteWhole(m_strFile, out.data(), out.size())) return FALSE;
  m_Record = out;
  // The backup's fate does not change the verdict: the primary is durable, and
  // the next load restores a missing or stale backup from it.
  m_pFiles->CopyReplace(m_strFile, m_strBakFile);
  return TRUE;
}

BYTE CSettingsFile::CalcChecksum() const { return ChecksumOf(m_Record); }
