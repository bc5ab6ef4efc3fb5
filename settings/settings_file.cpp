#include "settings/settings_file.h"

#include "platform/base/utf.h"
#include "platform/dbg/dbg.h"
#include "res/debug_lines.h"
#include "settings/load_plan.h"
#include "settings/option_index.h"

namespace {

constexpr char16_t VAQ_FLASH[] = u"\\VAQFlash";
constexpr char16_t VAQ_FLASH_FOLDER[] = u"\\VAQFlash\\VAQFuns";
constexpr char16_t NAND_FLASH_FOLDER[] = u"\\NandFlash\\VAQFuns";
constexpr char16_t FILE_NAME[] = u"\\Settings.ini";
constexpr char16_t BAK_FILE_NAME[] = u"\\Settings.ini.bak";
// Where a damaged copy is kept for recovery; the loader never reads it.
constexpr char16_t DAMAGED_SUFFIX[] = u".damaged";

// One debug line: what did not happen, the call that failed and the system's reason.
// A failure that names no call was a write of path.
void Report(const char16_t* format, fs::Failure failure, const CString& path) {
  if (failure.call.empty()) failure = {"write", utf::ToUtf8(path), 0};
  NKDbgPrintfW(format, utf::FromUtf8(fs::Describe(failure)).c_str());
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
  const SettingsCopy primary = ReadSettingsCopy(*m_pFiles, m_Where.file);
  const SettingsCopy backup = ReadSettingsCopy(*m_pFiles, m_Where.bakFile);
  const LoadPlan plan = PlanLoad(primary, backup);
  if (plan.record == LoadSource::Primary) m_Record = primary.bytes;
  if (plan.record == LoadSource::Backup) m_Record = backup.bytes;

  // A failed repair changes neither the record nor the verdict: it shows as a
  // missing or damaged copy at the next start, which the same rules handle.
  // It gets a debug line, so that it is not silent.
  for (LoadAction action : {plan.first, plan.second}) {
    fs::Failure failure;
    bool done = true;
    CString target;
    switch (action) {
      case LoadAction::None:
        break;
      case LoadAction::CopyBackupOverPrimary:
        target = m_Where.file;
        done = m_pFiles->CopyReplace(m_Where.bakFile, target, &failure);
        break;
      case LoadAction::CopyPrimaryOverBackup:
        target = m_Where.bakFile;
        done = m_pFiles->CopyReplace(m_Where.file, target, &failure);
        break;
      case LoadAction::SetPrimaryAside:
        target = m_Where.damagedFile;
        done = m_pFiles->MoveReplace(m_Where.file, target, &failure);
        break;
      case LoadAction::SetBackupAside:
        target = m_Where.damagedBakFile;
        done = m_pFiles->MoveReplace(m_Where.bakFile, target, &failure);
        break;
    }
    if (done) continue;
    Report(kDbgRepairFailed, failure, target);
    // A copy that cannot be set aside stays where it is: the step after would replace it.
    if (action == LoadAction::SetPrimaryAside || action == LoadAction::SetBackupAside) return plan.loaded;
  }
  return plan.loaded;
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
    Report(kDbgSaveFailed, failure, m_Where.file);
    return FALSE;
  }
  m_Record = out;
  // The backup's fate does not change the verdict: the primary is durable, and
  // the next load restores a missing or stale backup from it. Its failure is
  // still worth a line.
  fs::Failure backupFailure;
  if (!m_pFiles->CopyReplace(m_Where.file, m_Where.bakFile, &backupFailure)) {
    Report(kDbgBackupNotWritten, backupFailure, m_Where.bakFile);
  }
  return TRUE;
}

BYTE CSettingsFile::CalcChecksum() const { return ChecksumOf(m_Record); }
