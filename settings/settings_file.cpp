#include "settings/settings_file.h"

#include "platform/base/utf.h"
#include "platform/dbg/dbg.h"
#include "settings/option_index.h"

#include <iterator>
#include <optional>

namespace {

constexpr char16_t VAQ_FLASH[] = u"\\VAQFlash";
constexpr char16_t VAQ_FLASH_FOLDER[] = u"\\VAQFlash\\VAQFuns";
constexpr char16_t NAND_FLASH_FOLDER[] = u"\\NandFlash\\VAQFuns";
constexpr char16_t FILE_NAME[] = u"\\Settings.ini";
constexpr char16_t BAK_FILE_NAME[] = u"\\Settings.ini.bak";
// Where a damaged copy is kept for recovery; the loader never reads it.
constexpr char16_t DAMAGED_SUFFIX[] = u".damaged";

enum class Need : BYTE { Any, Yes, No };
enum class Source : BYTE { Unchanged, Primary, Backup };
enum class FileAction : BYTE { None, CopyBackupOverPrimary, CopyPrimaryOverBackup, SetPrimaryAside, SetBackupAside };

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
// checksum survives a load unless both copies are identical; a copy that goes
// is set aside, not deleted, so its bytes stay for recovery.
constexpr LoadRule LOAD_RULES[] = {
    {N::No, N::No, N::Any, N::Any, N::Any, S::Unchanged, F::None, F::None, FALSE},
    {N::No, N::Yes, N::Any, N::Any, N::Yes, S::Backup, F::CopyBackupOverPrimary, F::None, TRUE},
    {N::No, N::Yes, N::Any, N::Any, N::No, S::Backup, F::SetBackupAside, F::None, FALSE},
    {N::Yes, N::No, N::Any, N::Yes, N::Any, S::Primary, F::CopyPrimaryOverBackup, F::None, TRUE},
    {N::Yes, N::No, N::Any, N::No, N::Any, S::Primary, F::SetPrimaryAside, F::None, FALSE},
    {N::Yes, N::Yes, N::Yes, N::Any, N::Any, S::Primary, F::None, F::None, TRUE},
    {N::Yes, N::Yes, N::No, N::Yes, N::Any, S::Primary, F::SetBackupAside, F::CopyPrimaryOverBackup, TRUE},
    {N::Yes, N::Yes, N::No, N::No, N::Yes, S::Backup, F::SetPrimaryAside, F::CopyBackupOverPrimary, TRUE},
    {N::Yes, N::Yes, N::No, N::No, N::No, S::Backup, F::SetPrimaryAside, F::SetBackupAside, FALSE},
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

// The bytes read, zero-padded, and how many there were; nothing when unread.
std::optional<size_t> ReadCopy(fs::IFileOps& files, const CString& path, SettingsRecord& into) {
  into.fill(0);
  if (!files.Exists(path)) return std::nullopt;
  return files.ReadUpTo(path, into.data(), into.size());
}

void ReportSaveFailure(fs::Failure failure, const CString& path) {
  if (failure.call.empty()) failure = {"write", utf::ToUtf8(path), 0};
  NKDbgPrintfW(u"Settings: save failed: %s\n", utf::FromUtf8(fs::Describe(failure)).c_str());
}

}  // namespace

SettingsLocation LocateSettings(fs::IFileOps& files) {
  const CString folder = files.Exists(VAQ_FLASH) ? VAQ_FLASH_FOLDER : NAND_FLASH_FOLDER;
  const CString file = folder + FILE_NAME;
  const CString bakFile = folder + BAK_FILE_NAME;
  return {folder, file, bakFile, file + DAMAGED_SUFFIX, bakFile + DAMAGED_SUFFIX};
}

CSettingsFile::CSettingsFile() : m_pFiles(&fs::DefaultFileOps()) { Construct(); }

CSettingsFile::CSettingsFile(fs::IFileOps& files) : m_pFiles(&files) { Construct(); }

CSettingsFile::~CSettingsFile() = default;

void CSettingsFile::Construct() {
  m_Record.fill(1);
  m_Where = LocateSettings(*m_pFiles);
  if (!m_pFiles->Exists(m_Where.folder)) m_pFiles->CreateFolder(m_Where.folder);
  m_bLoaded = Load();
  m_Record[OPT_BYTE40] = 0;
}

BOOL CSettingsFile::Load() {
  SettingsRecord primary{};
  SettingsRecord backup{};
  const std::optional<size_t> primaryRead = ReadCopy(*m_pFiles, m_Where.file, primary);
  if (primaryRead) m_Record = primary;
  const std::optional<size_t> backupRead = ReadCopy(*m_pFiles, m_Where.bakFile, backup);

  // A short copy is torn: two of them agreeing proves nothing, so only two
  // whole records count as identical.
  const bool whole = primaryRead.value_or(0) >= SETTINGS_RECORD_SIZE && backupRead.value_or(0) >= SETTINGS_RECORD_SIZE;
  const LoadRule& rule =
      RuleFor({primaryRead.has_value(), backupRead.has_value(), whole && primary == backup,
               primaryRead && IsValidCopy(primary, *primaryRead), backupRead && IsValidCopy(backup, *backupRead)});
  if (rule.record == Source::Primary) m_Record = primary;
  if (rule.record == Source::Backup) m_Record = backup;

  // Results are not examined: a failed repair shows as a missing or damaged
  // copy at the next start, which the same rules handle.
  for (FileAction action : {rule.first, rule.second}) {
    switch (action) {
      case FileAction::None:
        break;
      case FileAction::CopyBackupOverPrimary:
        m_pFiles->CopyReplace(m_Where.bakFile, m_Where.file);
        break;
      case FileAction::CopyPrimaryOverBackup:
        m_pFiles->CopyReplace(m_Where.file, m_Where.bakFile);
        break;
      case FileAction::SetPrimaryAside:
        m_pFiles->MoveReplace(m_Where.file, m_Where.damagedFile);
        break;
      case FileAction::SetBackupAside:
        m_pFiles->MoveReplace(m_Where.bakFile, m_Where.damagedBakFile);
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
  fs::Failure failure;
  if (!m_pFiles->WriteWhole(m_Where.file, out.data(), out.size(), &failure)) {
    ReportSaveFailure(failure, m_Where.file);
    return FALSE;
  }
  m_Record = out;
  // The backup's fate does not change the verdict: the primary is durable, and
  // the next load restores a missing or stale backup from it.
  m_pFiles->CopyReplace(m_Where.file, m_Where.bakFile);
  return TRUE;
}

BYTE CSettingsFile::CalcChecksum() const { return ChecksumOf(m_Record); }
